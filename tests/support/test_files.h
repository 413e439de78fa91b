// SPDX-License-Identifier: GPL-2.0-or-later
// A test's files and folders: a scratch folder of its own, and reading back what the
// test or a program wrote there: a file whole (text, bytes or 16-bit samples) or by
// lines, the lines of one event in a console trace, a file's size, the names in a
// folder.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace support {

// A new empty folder under the tests' temporary folder (TEST_TMPDIR or TMPDIR, else
// /tmp). Throws when none can be made, so that the test fails there rather than write
// its files somewhere shared.
std::string ScratchDir();

// The whole file; "" when it cannot be read.
std::string ReadFile(const std::string& path);
std::vector<uint8_t> ReadBytes(const std::string& path);
// A file of signed 16-bit little-endian samples and nothing else (mpg123 -s, a raw
// reference decoding).
std::vector<int16_t> ReadSamples(const std::string& path);
// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// The lines of a trace file (--trace) that are events of the given name ("sprite").
std::vector<std::string> TraceLines(const std::string& path, const std::string& event);
long long FileSize(const std::string& path);  // -1 when there is none
// The names in a folder, sorted, hidden ones included; none when it cannot be read.
std::vector<std::string> FilesIn(const std::string& dir);

}  // namespace support
