// SPDX-License-Identifier: GPL-2.0-or-later
// The player's screenshots: numbered files, each named only once whole.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/screenshot.h"
#include "scratch.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

// Screenshots take the next free number, never a taken one; one that cannot be written
// whole names where it failed and leaves nothing behind.
TEST(Screenshot, TakesTheNextFreeNumberOrNothing) {
    std::string dir = ScratchDir();
    std::vector<uint32_t> picture = Pattern(272, 480);
    std::ofstream(dir + "/tumblerwerk-0002.png") << "someone else's";
    std::string error;
    std::vector<std::string> saved;
    for (int i = 0; i < 3; i++) saved.push_back(console::host::SaveScreenshot(dir, picture.data(), &error));
    EXPECT_EQ(saved, (std::vector<std::string>{dir + "/tumblerwerk-0001.png", dir + "/tumblerwerk-0003.png",
                                               dir + "/tumblerwerk-0004.png"}));
    EXPECT_EQ(fs::file_size(dir + "/tumblerwerk-0002.png"), 14u) << "a taken name is never written over";
    int width = 0, height = 0;
    std::vector<uint32_t> decoded;
    ASSERT_TRUE(DecodePng(ReadBytes(saved[1]), &width, &height, &decoded));
    EXPECT_EQ(decoded[1234], picture[1234] | 0xFF000000u);

    std::vector<std::string> before = FilesIn(dir);
    {
        FileSizeLimit limit(10000);  // a nearly full disk
        error.clear();
        EXPECT_EQ(console::host::SaveScreenshot(dir, picture.data(), &error), "");
    }
    EXPECT_EQ(error.rfind(dir + "/tumblerwerk-", 0), 0u) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(FilesIn(dir), before) << "nothing left behind";
    error.clear();
    EXPECT_EQ(console::host::SaveScreenshot(dir + "/gone", picture.data(), &error), "");
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    fs::remove_all(dir);
}

}  // namespace
