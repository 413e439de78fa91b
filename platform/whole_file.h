// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writing: a file is written under a hidden scratch name in its folder and
// given its name only once it is whole, so a crash, a full disk or a killed process
// never leaves half a file under the real name. For the capture's frames, screenshots,
// the settings and --record's script. Rests on POSIX files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace console::wholefile {

// Writes all of data at the file's position; false with errno set, *done bytes written.
bool WriteAll(int fd, const void* data, size_t size, size_t* done);
// Writes bytes to a new scratch file beside `path` (".NAME.PID-N", hidden) and returns
// its path; "" with the reason in *error, nothing left behind.
std::string WriteScratch(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Writes bytes as the file at path: to a scratch name in the same folder, renamed to
// path once whole (replacing a file of that name). False with the reason in *error,
// and nothing left behind.
bool WriteWhole(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error);
// Gives the scratch file the name `path` unless a file of that name exists: 0, or
// EEXIST, or another error number.
int ClaimName(const std::string& scratch, const std::string& path);

}  // namespace console::wholefile
