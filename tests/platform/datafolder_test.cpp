// SPDX-License-Identifier: GPL-2.0-or-later
// The game's data folder: beside the executable first, then the installed folder
// relative to it; a folder that only holds a directory of a data file's name, or no
// data file at all, does not count.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "datafolder.h"

namespace {

namespace fs = std::filesystem;

struct Layout {
    const char* name;
    std::vector<const char*> files;    // made under the case's root; a name ending in '/' is a folder
    const char* installed;             // ':'-separated; each relative to bin/, or absolute under the
                                       // root when it starts with '/'
    const char* marks;                 // the data files, ':'-separated
    const char* expected;              // the chosen folder, relative to the root
    bool found;
    const char* searched;              // the folders named when nothing was found ("" for none)
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

class DataFolders : public testing::TestWithParam<Layout> {};

TEST_P(DataFolders, AreFoundBesideTheExecutableThenInstalled) {
    const Layout& c = GetParam();
    char pattern[] = "/tmp/tw-datafolder-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path root = pattern;
    fs::create_directories(root / "bin");
    for (const char* file : c.files) {
        fs::path path = root / file;
        if (std::string(file).back() == '/') {
            fs::create_directories(path);
        } else {
            fs::create_directories(path.parent_path());
            std::ofstream(path) << "data";
        }
    }
    // Each absolute installed folder moves under the case's root.
    std::string installed, folder;
    std::istringstream folders(c.installed);
    while (std::getline(folders, folder, ':')) {
        if (!installed.empty()) installed += ':';
        installed += folder[0] == '/' ? root.string() + folder : folder;
    }

    console::DataFolder data = console::FindDataFolder((root / "bin").string(), installed, c.marks);
    EXPECT_EQ(data.path, (root / c.expected).lexically_normal().string());
    EXPECT_EQ(data.found, c.found);
    std::string searched = c.searched;
    for (size_t at; (at = searched.find("ROOT")) != std::string::npos;) searched.replace(at, 4, root.string());
    if (!c.found) {
        EXPECT_EQ(data.searched, searched);
    }
    fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(
    Platform, DataFolders,
    testing::Values(
        Layout{"BuildTree", {"bin/title.png", "bin/bgm.mp3"}, "../share/tw", "title.png:bgm.mp3", "bin", true, ""},
        Layout{"Installed", {"share/tw/title.png", "share/tw/bgm.mp3"}, "../share/tw", "title.png:bgm.mp3", "share/tw",
               true, ""},
        Layout{"BesideWinsOverInstalled", {"bin/bgm.mp3", "share/tw/title.png"}, "../share/tw", "title.png:bgm.mp3",
               "bin", true, ""},
        Layout{"AnyOneFileMarksIt", {"share/tw/bgm.mp3"}, "../share/tw", "title.png:bgm.mp3", "share/tw", true, ""},
        Layout{"AbsoluteInstalled", {"opt/tw/title.png"}, "/opt/tw", "title.png", "opt/tw", true, ""},
        Layout{"AFolderIsNoDataFile", {"bin/title.png/", "share/tw/title.png/"}, "../share/tw", "title.png", "bin",
               false, "ROOT/bin and ROOT/share/tw"},
        Layout{"OtherFilesAreNoData", {"bin/readme.txt", "share/tw/readme.txt"}, "../share/tw", "title.png", "bin",
               false, "ROOT/bin and ROOT/share/tw"},
        Layout{"NothingAnywhere", {}, "../share/tw", "title.png:bgm.mp3", "bin", false, "ROOT/bin and ROOT/share/tw"},
        Layout{"NoInstalledFolder", {}, "", "title.png", "bin", false, "ROOT/bin"},
        Layout{"NoFilesToLookFor", {"share/tw/title.png"}, "../share/tw", "", "bin", false, ""},
        // A distribution's games: games/ beside bin/'s place, share/games/tumblerwerk; the
        // build looks for both layouts, the plain one first.
        Layout{"GamesLayout", {"share/games/tw/title.png"}, "../share/tw:../share/games/tw", "title.png",
               "share/games/tw", true, ""},
        Layout{"FirstInstalledWins", {"share/tw/title.png", "share/games/tw/bgm.mp3"}, "../share/tw:../share/games/tw",
               "title.png:bgm.mp3", "share/tw", true, ""},
        Layout{"EveryInstalledFolderIsNamed", {"share/games/tw/readme.txt"}, "../share/tw:../share/games/tw:/opt/tw",
               "title.png", "bin", false, "ROOT/bin, ROOT/share/tw, ROOT/share/games/tw and ROOT/opt/tw"},
        Layout{"EmptyNamesAreSkipped", {"share/tw/bgm.mp3"}, "../share/tw", "::bgm.mp3:", "share/tw", true, ""}),
    [](const testing::TestParamInfo<Layout>& param) { return std::string(param.param.name); });

TEST(ExecutableFolder, IsTheRunningProgramsFolder) {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    EXPECT_EQ(console::ExecutableFolder("ignored"), fs::path(std::string(self, size_t(n))).parent_path().string());
}

}  // namespace
