// SPDX-License-Identifier: GPL-2.0-or-later
// Opening the host's files as the console's file manager does, for the console's own
// readers too (the settings): at once, and only a regular file.
#pragma once
#include <sys/types.h>

namespace console::files {

// Opens path with the host's flags without waiting (a named pipe's open would wait for
// the other end), keeps it only when it is a regular file, then makes its reads and
// writes blocking again. -1 with errno set otherwise: EISDIR for a folder, ENODEV for a
// pipe, a device or a socket.
int OpenRegular(const char* path, int hostFlags, mode_t mode);

}  // namespace console::files
