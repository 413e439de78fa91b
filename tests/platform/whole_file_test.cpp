// SPDX-License-Identifier: GPL-2.0-or-later
// Whole-file writing: a file is there whole under its name, or not at all.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "scratch.h"
#include "test_files.h"
#include "whole_file.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

// A whole file replaces the old one; a file that cannot be written whole leaves the
// folder as it was: no part of it under its name, no scratch file beside it.
TEST(WholeFile, IsWrittenAllOrNothing) {
    std::string dir = ScratchDir();
    std::string path = dir + "/picture.png";
    std::ofstream(path) << "old";
    std::vector<uint8_t> bytes(100000, 0x5A);
    std::string error;
    ASSERT_TRUE(console::wholefile::WriteWhole(path, bytes, &error)) << error;
    EXPECT_EQ(fs::file_size(path), bytes.size());
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"picture.png"});

    struct Case {
        const char* name;
        std::string path;
        rlim_t limit;  // RLIM_INFINITY: none
    };
    const Case cases[] = {
        {"past the file size limit", dir + "/big.png", 50000},
        {"into a folder that is not there", dir + "/no/such.png", RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        FileSizeLimit limit(c.limit);
        error.clear();
        EXPECT_FALSE(console::wholefile::WriteWhole(c.path, bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(fs::file_size(path), bytes.size());
    fs::remove_all(dir);
}

}  // namespace
