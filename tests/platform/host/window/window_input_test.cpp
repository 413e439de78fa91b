// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's pieces that need no display. The left stick: a light touch or
// a resting stick's drift moves nothing, a clear push is the D-pad direction, a
// diagonal push gives two directions. The settings file's text, key bindings and the
// wrapping of messages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pspctrl.h"
#include "settings.h"
#include "window_input.h"
#include "window_overlay.h"

namespace {

struct StickCase {
    int x, y;
    unsigned buttons;
};

TEST(Stick, ActsAsTheDPadPastItsDeadZone) {
    const StickCase cases[] = {
        {0, 0, 0},
        {3000, -3000, 0},  // drift of a stick at rest
        {32767, 0, PSP_CTRL_RIGHT},
        {-32768, 0, PSP_CTRL_LEFT},
        {0, -32768, PSP_CTRL_UP},  // SDL's y axis grows downwards
        {0, 32767, PSP_CTRL_DOWN},
        {30000, 30000, PSP_CTRL_RIGHT | PSP_CTRL_DOWN},
        {-30000, -30000, PSP_CTRL_LEFT | PSP_CTRL_UP},
    };
    for (const StickCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "x=" << c.x << " y=" << c.y);
        EXPECT_EQ(console::window::StickButtons(c.x, c.y), c.buttons);
    }
}

}  // namespace

namespace {

using console::settings::Settings;

TEST(SettingsText, ReadsWhatItWritesAndRefusesWhatItCannotRead) {
    Settings changed;
    changed.scale = 3;
    changed.fullscreen = true;
    changed.volume = 70;
    changed.mute = true;
    changed.pauseOnFocusLoss = false;
    changed.hintShown = true;
    changed.messageSeconds = 9;
    changed.keys = {{"CROSS", "Z, Space"}, {"START", "Return"}};
    for (const Settings& s : {Settings(), changed}) {
        Settings read;
        std::string error;
        ASSERT_TRUE(console::settings::Parse(console::settings::Format(s), &read, &error)) << error;
        EXPECT_EQ(read, s);
    }
    struct Bad {
        const char* text;
        const char* error;
    } bad[] = {
        {"volume = 101\n", "line 1: bad value \"101\" for volume"},
        {"# a comment\nscale = -1\n", "line 2: bad value \"-1\" for scale"},
        {"fullscreen = maybe\n", "line 1: bad value \"maybe\" for fullscreen"},
        {"colour = blue\n", "line 1: unknown setting \"colour\""},
        {"just words\n", "line 1: expected \"name = value\", not \"just words\""},
        {"message_seconds = 0\n", "line 1: bad value \"0\" for message_seconds"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        Settings read = changed;
        std::string error;
        EXPECT_FALSE(console::settings::Parse(b.text, &read, &error));
        EXPECT_EQ(error, b.error);
        EXPECT_EQ(read, changed) << "left as it was";
    }
    Settings read;
    std::string error;
    ASSERT_TRUE(console::settings::Parse("; comment\n\n  volume=30  \r\nmute = yes\n", &read, &error)) << error;
    EXPECT_EQ(read.volume, 30);
    EXPECT_TRUE(read.mute);
}

TEST(KeyBindings, TakeSdlNamesAndRefuseUnknownOnes) {
    using namespace console::window;
    Bindings bindings = DefaultBindings();
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_Z), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_KP_ENTER), unsigned(PSP_CTRL_START));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_F1), 0u);
    std::string error;
    ASSERT_TRUE(ApplyBindings({{"CROSS", "C, Space"}, {"L", "1"}}, &bindings, &error)) << error;
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_Z), 0u);
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_C), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_SPACE), unsigned(PSP_CTRL_CROSS));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_1), unsigned(PSP_CTRL_LTRIGGER));
    EXPECT_EQ(KeyButton(bindings, SDL_SCANCODE_X), unsigned(PSP_CTRL_CIRCLE)) << "the others as they were";
    const Bindings before = bindings;
    for (auto change : std::vector<std::map<std::string, std::string>>{
             {{"CROSS", "NoSuchKey"}}, {{"JUMP", "Z"}}, {{"HOME", "H"}}, {{"CROSS", "Z,"}}, {{"CROSS", "Z"}, {"R", "?"}}}) {
        SCOPED_TRACE(change.begin()->first + " = " + change.begin()->second);
        EXPECT_FALSE(ApplyBindings(change, &bindings, &error));
        EXPECT_FALSE(error.empty());
        for (size_t i = 0; i < before.size(); i++) EXPECT_EQ(bindings[i].keys, before[i].keys) << "left as they were";
    }
}

TEST(Messages, LongOnesWrapAtSpacesWithinTheLine) {
    using console::window::kColumns;
    using console::window::Wrap;
    EXPECT_EQ(Wrap("short"), std::vector<std::string>{"short"});
    std::string words;
    for (int i = 0; i < 30; i++) words += "word" + std::to_string(i) + " ";
    std::string glued(150, 'x');
    for (const std::string& message : {words, glued}) {
        std::vector<std::string> lines = Wrap(message);
        EXPECT_GT(lines.size(), 1u);
        std::string joined;
        for (const std::string& line : lines) {
            EXPECT_LE(int(line.size()), kColumns) << line;
            joined += line.substr(joined.empty() ? 0 : 2);  // continued lines are indented by two
            if (message == words && &line != &lines.back()) joined += ' ';
        }
        EXPECT_EQ(joined, message);
    }
}

}  // namespace
