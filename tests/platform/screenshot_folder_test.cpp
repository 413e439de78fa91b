// Where F12's snapshots go: $XDG_PICTURES_DIR, else $HOME, else the user's home folder
// from the user database; never the working directory, which is the game's data folder
// (not the player's to write in once the game is installed).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "capture.h"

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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "XDG_PICTURES_DIR=" << (c.pictures ? c.pictures : "(unset)")
                                        << " HOME=" << (c.home ? c.home : "(unset)"));
        EnvSetting pictures("XDG_PICTURES_DIR", c.pictures);
        EnvSetting home("HOME", c.home);
        EXPECT_EQ(console::capture::ScreenshotFolder(), c.expected);
    }
}

}  // namespace
