// SPDX-License-Identifier: GPL-2.0-or-later
// A test's files and folders (see test_files.h).
#include "test_files.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace support {

// Everything that reads a file's contents goes through ReadFile: bytes, samples and trace lines
// are built from the string it returns, so a file that cannot be opened gives them an empty result
// and no error. Only ScratchDir throws on failure; FileSize and FilesIn answer with -1 and an
// empty list. Removing the folder ScratchDir makes is left to its caller.
std::string ScratchDir() {
    std::string pattern = testing::TempDir() + "tw-scratch-XXXXXX";
    // mkdtemp writes the name it chose over the six X's, so it needs a writable copy that ends in
    // a null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
    return buffer.data();
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::string text = ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

std::vector<int16_t> ReadSamples(const std::string& path) {
    const std::string bytes = ReadFile(path);
    // An odd last byte is dropped: 5 bytes give 2 samples.
    std::vector<int16_t> samples(bytes.size() / 2);
    // The uint8_t casts stop a low byte of 0x80 or more from sign-extending over the high one: FE
    // FF gives 0xFFFE, which is -2.
    for (size_t i = 0; i < samples.size(); i++)
        samples[i] = int16_t(uint8_t(bytes[2 * i]) | uint8_t(bytes[2 * i + 1]) << 8);
    return samples;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::vector<std::string> TraceLines(const std::string& path, const std::string& event) {
    std::vector<std::string> lines;
    // The space is part of the match, so "sprite" does not take in a line starting "sprites ".
    for (const std::string& line : Lines(ReadFile(path)))
        if (line.compare(0, event.size() + 1, event + " ") == 0) lines.push_back(line);
    return lines;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d))
            if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.push_back(e->d_name);
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace support
