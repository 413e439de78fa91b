// SPDX-License-Identifier: GPL-2.0-or-later
// The settings overlay's rules, without a display: F2 (or the dialog's F2 and pad X)
// opens it, the D-pad's keys and buttons choose a row and change its value, stopping at
// the ends of each list, Escape, F2 and pad B close it, and the game sees nothing
// meanwhile; and the page's JSON of the settings changed in play.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/keys.h"
#include "host/setting_table.h"
#include "host/shell.h"
#include "pspctrl.h"

namespace {

using console::host::Key;
using console::host::Move;
using console::host::PadButton;
using console::host::Shell;
using console::settings::Settings;

// One thing the player does: a shell key, a pad button, or a move.
struct Input {
    // Says which of the fields below counts. The others keep their neutral defaults, so a key or
    // pad input carries Move::None.
    enum { KeyIn, PadIn, MoveIn } kind;
    Key key = Key::Other;
    PadButton pad = PadButton::Other;
    Move move = Move::None;
};
Input K(Key key) { return {Input::KeyIn, key}; }
Input P(PadButton pad) { return {Input::PadIn, Key::Other, pad}; }
Input M(Move move) { return {Input::MoveIn, Key::Other, PadButton::Other, move}; }
// F2 stands here as the shell key it becomes; that the code "F2" gives Key::Settings is checked in
// TheDpadsKeysAndButtonsMove.
const Input kF2 = K(Key::Settings), kUp = M(Move::Up), kDown = M(Move::Down), kLeft = M(Move::Left),
            kRight = M(Move::Right);

// Each case plays its inputs on a new shell and default settings, then compares the overlay's
// state and all the settings. From the default speed of 100, four Lefts give 75, 50, 25 and 25
// again. Eight Downs from row 0 stop at row 6, the last.
TEST(SettingsOverlay, MovesChangeTheChosenRowWithinEachList) {
    struct Case {
        const char* name;
        std::vector<Input> inputs;
        bool open;
        int row;
        // Applied to a fresh Settings to make the expected result, so it names only what differs
        // from the defaults.
        std::function<void(Settings&)> changed;  // from the defaults
        bool hasSettings = true;
    } cases[] = {
        {"F2 opens at the first row", {kF2}, true, 0, [](Settings&) {}},
        {"Left slows the game a step, as it lowers the volume", {kF2, kLeft}, true, 0,
         [](Settings& s) { s.speed = 75; }},
        {"the speed stops at 25", {kF2, kLeft, kLeft, kLeft, kLeft}, true, 0, [](Settings& s) { s.speed = 25; }},
        {"Right stops at 100", {kF2, kRight}, true, 0, [](Settings&) {}},
        {"Right speeds it up again", {kF2, kLeft, kLeft, kRight}, true, 0, [](Settings& s) { s.speed = 75; }},
        {"Up stays on the first row", {kF2, kUp, kLeft}, true, 0, [](Settings& s) { s.speed = 75; }},
        {"a flag stops at on", {kF2, kDown, kRight}, true, 1, [](Settings&) {}},
        {"Left turns it off", {kF2, kDown, kLeft}, true, 1, [](Settings& s) { s.pauseOnFocusLoss = false; }},
        {"the rumble on", {kF2, kDown, kDown, kRight}, true, 2, [](Settings& s) { s.hapticCue = true; }},
        {"the flash on", {kF2, kDown, kDown, kDown, kRight}, true, 3, [](Settings& s) { s.visibleCue = true; }},
        {"the volume down a step", {kF2, kDown, kDown, kDown, kDown, kLeft}, true, 4,
         [](Settings& s) { s.volume = 90; }},
        {"the volume stops at 100", {kF2, kDown, kDown, kDown, kDown, kRight}, true, 4, [](Settings&) {}},
        {"mute on", {kF2, kDown, kDown, kDown, kDown, kDown, kRight}, true, 5, [](Settings& s) { s.mute = true; }},
        {"Down stops at the last row", {kF2, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kDown, kLeft}, true, 6,
         [](Settings& s) { s.wholeScale = false; }},
        {"Escape closes", {kF2, kLeft, K(Key::Escape)}, false, 0, [](Settings& s) { s.speed = 75; }},
        {"F2 closes", {kF2, kF2}, false, 0, [](Settings&) {}},
        {"pad B closes", {kF2, P(PadButton::Back)}, false, 0, [](Settings&) {}},
        {"a move while closed does nothing", {kRight}, false, 0, [](Settings&) {}},
        {"F2 in the dialog opens it", {K(Key::Escape), kF2, kLeft}, true, 0, [](Settings& s) { s.speed = 75; }},
        {"pad X in the dialog opens it", {P(PadButton::Home), P(PadButton::Settings)}, true, 0, [](Settings&) {}},
        {"a port without it never opens it", {kF2, K(Key::Escape), kF2, P(PadButton::Settings)}, false, 0,
         [](Settings&) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell shell;
        shell.hasSettings = c.hasSettings;
        Settings now;
        for (const Input& input : c.inputs) {
            // The third argument is false for every press in these tests.
            if (input.kind == Input::KeyIn) console::host::KeyPressed(shell, input.key, false);
            if (input.kind == Input::PadIn) console::host::PadPressed(shell, input.pad);
            // Taken after the key or pad press and just before the move, so the comparison below
            // covers this one move.
            const Settings before = now;
            // Called for every input, also those with Move::None, which must change nothing and
            // return null. A move against the end of a list must return null too: Right at speed
            // 100 leaves the settings equal.
            const console::host::SettingEntry* changed = console::host::MoveInSettings(shell, now, input.move);
            EXPECT_EQ(changed != nullptr, !(now == before)) << "the setting changed is named";
        }
        EXPECT_EQ(shell.settings, c.open);
        // The row is compared only while the overlay is open; the 0 in the closed cases is just a
        // filler.
        if (c.open) {
            EXPECT_EQ(shell.settingsRow, c.row);
        }
        // The whole structure is compared, so a move that also touched another setting would fail
        // here.
        Settings want;
        c.changed(want);
        EXPECT_EQ(now, want);
    }
}

TEST(SettingsOverlay, TakesEveryKeyAndHidesTheGame) {
    Shell shell{.hasSettings = true};
    // CROSS is held before the overlay opens and is never let go in this test. It must be hidden
    // while the overlay is open and still after Escape has closed it, or closing the overlay would
    // press it in the game.
    console::host::UpdateKeys(shell.held, PSP_CTRL_CROSS);
    ASSERT_TRUE(console::host::KeyPressed(shell, Key::Settings, false));
    EXPECT_EQ(console::host::GameButtons(shell), 0u);
    EXPECT_TRUE(console::host::KeyPressed(shell, Key::Other, false)) << "the overlay takes every key";
    EXPECT_TRUE(console::host::KeyPressed(shell, Key::Enter, false));
    EXPECT_TRUE(shell.settings) << "Enter neither leaves nor closes";
    const std::vector<std::string> lines = console::host::SettingsLines(shell, Settings{});
    ASSERT_EQ(lines.size(), console::host::InPlaySettings().size() + 4);
    // The marks say which way a value can go: none past an end.
    EXPECT_EQ(lines[1], "> Game speed            < 100 %") << "the speed at its most";
    // A flag is a list of two values, off then on, so at on only the mark to the left is shown.
    EXPECT_EQ(lines[2], "  Pause when away       < on") << "a flag on";
    Settings slow;
    slow.speed = 50;
    slow.volume = 0;
    const std::vector<std::string> slowLines = console::host::SettingsLines(shell, slow);
    // 50 lies between 25 and 100, so both marks are shown. The shell has not moved, so the chosen
    // row is still the speed.
    EXPECT_EQ(slowLines[1], "> Game speed            < 50 % >");
    EXPECT_EQ(slowLines[5], "  Volume                  0 % >") << "the volume at its least";
    console::host::KeyPressed(shell, Key::Escape, false);
    EXPECT_EQ(console::host::GameButtons(shell), 0u) << "what was held meanwhile stays hidden until let go";
}

// The keys and pad buttons of the D-pad move; the others do not.
TEST(SettingsOverlay, TheDpadsKeysAndButtonsMove) {
    const console::host::Bindings bindings = console::host::DefaultBindings();
    struct Case {
        const char* code;
        console::host::PadPlace place;
        Move move;
    } cases[] = {
        {"ArrowUp", console::host::PadPlace::Up, Move::Up},
        {"ArrowDown", console::host::PadPlace::Down, Move::Down},
        {"ArrowLeft", console::host::PadPlace::LeftArrow, Move::Left},
        {"ArrowRight", console::host::PadPlace::RightArrow, Move::Right},
        {"KeyZ", console::host::PadPlace::Bottom, Move::None},
    };
    // Each direction is reached in two ways, from a key's code through the player's bindings and
    // from a place on the pad through its table entry. Both give a button, and MoveOf turns that
    // into the move. CROSS, from KeyZ or the bottom pad button, must give none.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(console::host::MoveOf(console::host::KeyButton(bindings, c.code)), c.move);
        EXPECT_EQ(console::host::MoveOf(console::host::FindPad(c.place)->button), c.move);
    }
    EXPECT_EQ(console::host::ShellKey("F2", console::host::kInWindow), Key::Settings);
    EXPECT_EQ(console::host::ShellKey("F2", console::host::kInPage), Key::Settings);  // the page's settings panel
    // PadPlace::Left is a different place from LeftArrow, the D-pad's left used above; its role is
    // to open the settings.
    EXPECT_EQ(console::host::FindPad(console::host::PadPlace::Left)->role, PadButton::Settings);
}

TEST(SettingTable, ThePagesJsonListsTheSettingsChangedInPlay) {
    const std::string json = console::host::SettingTableJson();
    size_t at = 0;
    for (const char* name : {"speed", "pause_on_focus_loss", "haptic_cue", "visible_cue", "volume", "mute", "whole_scale"}) {
        // Each search starts at the previous hit, so the names must come in this order. A name
        // that stood before its predecessor would not be found. The order is that of the overlay's
        // rows, speed at row 0 to whole_scale at row 6.
        const size_t found = json.find(std::string("{\"name\": \"") + name + "\"", at);
        ASSERT_NE(found, std::string::npos) << name << " in its row's place in " << json;
        at = found;
    }
    // From the least up, as every row's: the page's Right is more, as the window's.
    EXPECT_NE(json.find("\"values\": [25, 50, 75, 100], \"shown\": [\"25 %\", \"50 %\", \"75 %\", \"100 %\"], "
                        "\"default\": 100}"),
              std::string::npos)
        << json;
    // A flag's values run from false to true and the shown texts follow the same order, so off
    // belongs to false and on to true.
    EXPECT_NE(json.find("\"name\": \"whole_scale\", \"text\": \"Whole-number scale\", \"values\": [false, true], "
                        "\"shown\": [\"off\", \"on\"], \"default\": true}"),
              std::string::npos)
        << json;
    // The opening quote matters: without it the search would find the end of "whole_scale", which
    // is in the list.
    EXPECT_EQ(json.find("\"scale\""), std::string::npos) << "the window's size is not changed in play";
}

}  // namespace
