// SPDX-License-Identifier: GPL-2.0-or-later
// Opening a file the program reads, as the console's file manager gives it: at once
// and only when it is a regular file. On the host a path may name a named pipe (whose
// open waits for a writer for ever), a folder or a device; the runtime library's
// fopen would wait on the first and hand out the others.
#pragma once
#include <cstdio>

// The file at path opened for reading ("rb"), or null with errno set: EISDIR for a
// folder, ENODEV for a pipe, a device or a socket, or why the open failed.
FILE* OpenAssetFile(const char* path);
