// SPDX-License-Identifier: GPL-2.0-or-later
// The player's folders. Where F12's screenshots go: $XDG_PICTURES_DIR, else the desktop's
// user-dirs.dirs, else $HOME, else the user's home folder from the user database; never
// the working directory, which is the game's data folder (not the player's to write in
// once the game is installed), so a relative $HOME counts for none.
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "host/user_folders.h"

namespace {

// Sets or unsets a variable for one scope.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvSetting() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ScreenshotFolder, FollowsPicturesThenHomeThenTheUserDatabase) {
    const passwd* user = getpwuid(getuid());
    ASSERT_NE(user, nullptr);
    const std::string databaseHome = user->pw_dir;
    struct Case {
        const char* pictures;
        const char* home;
        std::string expected;
    } cases[] = {
        {"/srv/pictures", "/srv/home", "/srv/pictures"},
        {nullptr, "/srv/home", "/srv/home"},
        {"", "/srv/home", "/srv/home"},
        {nullptr, nullptr, databaseHome},
        {"", "", databaseHome},
        {nullptr, "relative/home", databaseHome},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "XDG_PICTURES_DIR=" << (c.pictures ? c.pictures : "(unset)")
                                        << " HOME=" << (c.home ? c.home : "(unset)"));
        EnvSetting pictures("XDG_PICTURES_DIR", c.pictures);
        EnvSetting home("HOME", c.home);
        EnvSetting config("XDG_CONFIG_HOME", "/nonexistent");  // no user-dirs.dirs
        EXPECT_EQ(console::host::PicturesFolder(), c.expected);
    }
}

// The desktop's folder names: $HOME/... or absolute, the last line for the name counting,
// comments and other folders skipped; the environment's variable still wins.
TEST(ScreenshotFolder, FollowsUserDirsAfterTheEnvironment) {
    struct Case {
        const char* text;
        std::string expected;
    } cases[] = {
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/srv/home/Bilder"},
        {"# XDG_PICTURES_DIR=\"$HOME/Old\"\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"/data/pics/\"\n",
         "/data/pics"},
        {"XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/srv/home/B"},
        {"XDG_PICTURES_DIR=\"relative/path\"\n", "/srv/home"},
        {"XDG_PICTURES_DIR=\"$HOME\"\n", "/srv/home"},
        {"XDG_PICTURES_DIR=$HOME/Unquoted\n", "/srv/home"},
        {"", "/srv/home"},
    };
    const std::string config = testing::TempDir() + "user-dirs-config";
    std::filesystem::create_directories(config);
    EnvSetting home("HOME", "/srv/home");
    EnvSetting xdgConfig("XDG_CONFIG_HOME", config.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::ofstream(config + "/user-dirs.dirs") << c.text;
        {
            EnvSetting pictures("XDG_PICTURES_DIR", nullptr);
            EXPECT_EQ(console::host::PicturesFolder(), c.expected);
        }
        EnvSetting pictures("XDG_PICTURES_DIR", "/from/the/environment");
        EXPECT_EQ(console::host::PicturesFolder(), "/from/the/environment");
    }
}

}  // namespace
