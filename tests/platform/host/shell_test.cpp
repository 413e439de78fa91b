// SPDX-License-Identifier: GPL-2.0-or-later
// The player's shell, as the window and the page both use it, without a display: the
// leave dialog and the key help hide the game's buttons and ask to leave or play again;
// what was held meanwhile, or before the port had the keyboard, stays hidden until it
// is let go; a picture counts as changed only when it did, looked at every blank the
// console noted a write and every few blanks otherwise; and the overlay is drawn only
// when there is something to say.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/backend.h"
#include "host/shell.h"
#include "leave.h"
#include "pspctrl.h"
#include "pspdisplay.h"

namespace {

using console::host::Key;
using console::host::PadButton;
using console::host::Shell;

// Two buttons as single bits, so a test can hold either or both and see which of the two reaches
// the game.
constexpr uint32_t kUp = PSP_CTRL_UP;
constexpr uint32_t kCross = PSP_CTRL_CROSS;

// Holds keys as a port's event loop reports them.
void HoldKeys(Shell& shell, uint32_t keys) { console::host::UpdateKeys(shell.held, keys); }

// Runs each answer, to leave or to return, once from the keyboard and once from the pad. Both
// devices must end in the same state: the dialog shut, a leave request only when confirmed, and
// the held buttons hidden one by one until each is released.
TEST(Shell, TheLeaveDialogHidesTheGameAndLeavesOrReturns) {
    struct Case {
        const char* name;
        bool pad;      // answered on the pad rather than the keyboard
        bool confirm;  // leave, or go back to the game
    } cases[] = {
        {"Enter leaves", false, true},
        {"Escape returns", false, false},
        {"pad A leaves", true, true},
        {"pad B returns", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The request lives outside the Shell, so a fresh Shell in each case does not clear it.
        console::leave::Take();  // no request left from an earlier case
        Shell shell;
        HoldKeys(shell, kUp);
        EXPECT_EQ(console::host::GameButtons(shell), kUp);
        if (c.pad) console::host::PadPressed(shell, PadButton::Home);
        else EXPECT_TRUE(console::host::KeyPressed(shell, Key::Escape, false));
        EXPECT_TRUE(shell.dialog);
        EXPECT_EQ(console::host::GameButtons(shell), 0u) << "the game sees nothing while the dialog is open";
        // The same key returns false when nothing is open, as the key help's test checks. True
        // tells the port that the shell has used the key up.
        EXPECT_TRUE(console::host::KeyPressed(shell, Key::Other, false)) << "the dialog takes every key";
        // CROSS goes down only after the dialog opened. It must be hidden afterwards as well, so
        // hiding what was held at the opening would not be enough.
        HoldKeys(shell, kUp | kCross);
        if (c.pad) console::host::PadPressed(shell, c.confirm ? PadButton::Confirm : PadButton::Back);
        else console::host::KeyPressed(shell, c.confirm ? Key::Enter : Key::Escape, false);
        EXPECT_FALSE(shell.dialog);
        EXPECT_EQ(console::leave::Take(), c.confirm);
        EXPECT_EQ(console::host::GameButtons(shell), 0u) << "what was held in the dialog stays hidden";
        // Letting UP go lifts the hiding for UP alone. CROSS has been down since the dialog, so
        // the game still gets 0 here, and with both down again below it gets UP without CROSS.
        HoldKeys(shell, kCross);
        EXPECT_EQ(console::host::GameButtons(shell), 0u) << "until it is let go";
        HoldKeys(shell, kCross | kUp);
        EXPECT_EQ(console::host::GameButtons(shell), kUp) << "and pressed again";
    }
}

// Escape depends on what is open: with the help up it only closes the help, and otherwise it opens
// the leave dialog. The key is taken either way, so the return value alone does not tell the two
// apart and both flags are checked.
TEST(Shell, TheKeyHelpHidesTheGameAndEscapeClosesItWithoutTheDialog) {
    Shell shell;
    EXPECT_FALSE(console::host::KeyPressed(shell, Key::Other, false)) << "other keys are the port's or the game's";
    EXPECT_TRUE(console::host::KeyPressed(shell, Key::Help, false));
    EXPECT_TRUE(shell.help);
    HoldKeys(shell, kCross);
    EXPECT_EQ(console::host::GameButtons(shell), 0u);
    EXPECT_TRUE(console::host::KeyPressed(shell, Key::Escape, false));
    EXPECT_FALSE(shell.help);
    EXPECT_FALSE(shell.dialog);
    EXPECT_EQ(console::host::GameButtons(shell), 0u) << "held as the help closed: hidden until let go";
}

// Shell::playAgain says whether the port can start the game again in place. It is false unless the
// port sets it, and then even Control with R does nothing in the dialog.
TEST(Shell, PlayingAgainNeedsControlOrTheDialogAndAPortThatCan) {
    Shell page;  // the page cannot play again in place
    EXPECT_TRUE(console::host::KeyPressed(page, Key::Escape, false));
    console::host::KeyPressed(page, Key::PlayAgain, true);
    EXPECT_TRUE(page.dialog) << "R is nothing to the dialog of a port that cannot play again";
    EXPECT_FALSE(console::leave::PlayAgainRequested());

    Shell window;
    window.playAgain = true;
    EXPECT_FALSE(console::host::KeyPressed(window, Key::PlayAgain, false)) << "R alone is the game's";
    EXPECT_FALSE(console::leave::PlayAgainRequested());
    // Empties the leave request, so that the Take() at the end can only report the one made by
    // Control with R.
    console::leave::Take();
    // Opened directly rather than by a key, to show that playing again also closes the help that
    // is over the game.
    window.help = true;
    EXPECT_TRUE(console::host::KeyPressed(window, Key::PlayAgain, true));
    EXPECT_FALSE(window.help);
    EXPECT_TRUE(console::leave::PlayAgainRequested());
    EXPECT_TRUE(console::leave::Take()) << "playing again leaves the game first";
}

// KeyboardTaken hides the buttons held at that moment, by the same rule as a closing dialog: each
// comes back once it has been seen released.
TEST(Shell, KeysDownAsThePortTakesTheKeyboardCountOnlyOncePressedAgain) {
    Shell shell;
    HoldKeys(shell, PSP_CTRL_START);  // the Enter that started the game from a terminal
    // Has to follow HoldKeys, since it works on the keys already reported as held. Called first,
    // it would find nothing to hide and START would reach the game.
    console::host::KeyboardTaken(shell);
    EXPECT_EQ(console::host::GameButtons(shell), 0u);
    HoldKeys(shell, PSP_CTRL_START | kCross);
    EXPECT_EQ(console::host::GameButtons(shell), kCross) << "a key pressed since is the game's";
    // START is missing from this report, which ends its hiding. The next report then counts as a
    // new press, while CROSS stays visible throughout.
    HoldKeys(shell, kCross);
    HoldKeys(shell, PSP_CTRL_START | kCross);
    EXPECT_EQ(console::host::GameButtons(shell), PSP_CTRL_START | kCross);
}

// One call of HoldWhileAway: the state and arguments going in, then what it returns and leaves
// behind.
struct AwayCase {
    const char* what;
    bool pausedBefore, away, pauseWhenAway, leaving;
    // changed is the return value and means that paused flipped, not that the game is paused:
    // "away again" stays paused and gives false.
    bool changed, pausedAfter;
};

// The pause afterwards is away and pauseWhenAway and not leaving, whatever it was before. A leave
// therefore also lifts a pause already in force: "held, then a leave" goes from true to false and
// reports a change.
TEST(Shell, HoldsWhileThePlayerIsAwayIfTheyWantAndNoLeaveIsOnItsWay) {
    const AwayCase cases[] = {
        {"away", false, true, true, false, true, true},
        {"away again", true, true, true, false, false, true},
        {"back", true, false, true, false, true, false},
        {"away, not wanted", false, true, false, false, false, false},
        {"away, leaving", false, true, true, true, false, false},
        {"held, then a leave", true, true, true, true, true, false},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.what);
        Shell shell;
        shell.paused = c.pausedBefore;
        EXPECT_EQ(console::host::HoldWhileAway(shell, c.away, c.pauseWhenAway, c.leaving), c.changed);
        EXPECT_EQ(shell.paused, c.pausedAfter);
    }
}

// Speeds are in percent, while step is a number of places along the list of speeds: from 100, a
// step of -1 gives 75.
struct SpeedCase {
    int from, step, to;
    bool changed;
};

// The speeds run 25, 50, 75, 100. A step past either end leaves the speed alone and returns false,
// so the list does not wrap around.
TEST(Shell, SpeedStepsThroughTheGameSpeedsAndStopsAtTheEnds) {
    const SpeedCase cases[] = {
        {100, -1, 75, true}, {75, -1, 50, true}, {50, -1, 25, true}, {25, -1, 25, false},
        {25, 1, 50, true},   {75, 1, 100, true}, {100, 1, 100, false},
    };
    for (const SpeedCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.step));
        Shell shell;
        shell.speed = c.from;
        EXPECT_EQ(console::host::StepSpeed(shell, c.step), c.changed);
        EXPECT_EQ(shell.speed, c.to);
    }
}

// PaceMark joins the hold and the speed, leaving out whichever is normal: nothing at full speed,
// "paused" alone, both with a dot between, or the speed alone once the hold has ended.
TEST(Shell, ThePlayersHoldShowsOutsideThePictureAndEndsForALeave) {
    Shell shell;
    EXPECT_EQ(console::host::PaceMark(shell), "");
    console::host::ToggleHold(shell, false);
    EXPECT_TRUE(console::host::Holding(shell));
    EXPECT_EQ(console::host::PaceMark(shell), "paused");
    shell.speed = 50;
    EXPECT_EQ(console::host::PaceMark(shell), "paused \u00b7 50 %");
    console::host::OpenDialog(shell);
    console::host::ConfirmLeave(shell);
    EXPECT_FALSE(console::host::Holding(shell)) << "the console runs to take the leave";
    // The second argument says that a leave is on its way. The hold is already off here, so a
    // plain toggle would turn it on and keep the console from running to take the leave.
    console::host::ToggleHold(shell, true);
    EXPECT_FALSE(shell.onHold) << "no hold once a leave is on its way";
    EXPECT_EQ(console::host::PaceMark(shell), "50 %");
    // Besides checking the request, this clears it for the tests that follow.
    EXPECT_TRUE(console::leave::Take());
}

// A frame buffer as the display shows it: 512 pixels a line.
std::vector<uint32_t> Screen(uint32_t colour) {
    // The cast comes before the product, so the count is worked out in size_t rather than int.
    return std::vector<uint32_t>(size_t(PSP_SCREEN_LINE) * PSP_SCREEN_HEIGHT, colour);
}

// KeepPicture copies the frame and returns whether it differs from the one kept. Its last argument
// says whether a write was noted: if so it compares at once, otherwise only after enough quiet
// blanks.
TEST(Shell, APictureChangesOnlyWhenItDoesAndIsLookedAtEveryFewQuietBlanks) {
    auto kept = std::make_unique<console::host::KeptPicture>();
    console::host::ResetPicture(*kept);
    // Both frames have alpha 0 while the kept pixels are opaque. Alpha must not count in the
    // comparison, or the first black frame would be taken for a change.
    std::vector<uint32_t> black = Screen(0), blue = Screen(0x00FF0000u);
    EXPECT_FALSE(console::host::KeepPicture(*kept, black.data(), true)) << "as kept at first: black";
    EXPECT_EQ(kept->pixels[0], 0xFF000000u) << "kept opaque";
    EXPECT_TRUE(console::host::KeepPicture(*kept, blue.data(), true));
    EXPECT_EQ(kept->pixels[479], 0xFFFF0000u);
    // An unchanged frame with a write noted is still compared, and that look starts the count of
    // quiet blanks afresh for the loop below.
    EXPECT_FALSE(console::host::KeepPicture(*kept, blue.data(), true));
    // Drawn with no write noted (the game's own stores): seen within the quiet blanks.
    int blanks = 1;
    while (!console::host::KeepPicture(*kept, black.data(), false)) blanks++;
    // blanks starts at 1 and grows with each call that saw nothing, so it ends as the number of
    // the call that noticed. With a limit of 4, three calls would return false and the fourth
    // true.
    EXPECT_EQ(blanks, console::kQuietCompareBlanks);
    EXPECT_TRUE(console::host::KeepPicture(*kept, nullptr, true) == false) << "the display off is black";
    // Black is kept at this point, so blue has to come back first for switching the display off to
    // be a change.
    EXPECT_TRUE(console::host::KeepPicture(*kept, blue.data(), true));
    EXPECT_TRUE(console::host::KeepPicture(*kept, nullptr, true)) << "off after blue: a change";
}

// Compose returns the picture it was given when nothing lies over it, and the composed buffer
// otherwise. The pointer returned tells the caller which of the two to show, so the checks compare
// addresses.
TEST(Shell, ComposesOnlyWhenSomethingIsOverThePicture) {
    std::vector<uint32_t> picture(size_t(console::host::kPictureWidth) * console::host::kPictureHeight, 0xFF808080u);
    std::vector<uint32_t> composed(picture.size());
    Shell shell;
    EXPECT_EQ(console::host::Compose(shell, picture.data(), composed.data(), {}, {}), picture.data());
    struct Case {
        const char* name;
        void (*set)(Shell&);
    } cases[] = {
        {"the dialog", [](Shell& s) { s.dialog = true; }},
        {"the help", [](Shell& s) { s.help = true; }},
        {"the pause", [](Shell& s) { s.paused = true; }},
        {"the ended notice", [](Shell& s) { s.ended = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new Shell for each case, so that one flag alone has to bring the overlay about.
        Shell over;
        c.set(over);
        const uint32_t* shown = console::host::Compose(over, picture.data(), composed.data(), {"Keys"}, {});
        ASSERT_EQ(shown, composed.data());
        EXPECT_NE(composed, picture) << "something is drawn";
    }
    // The plain shell from above has no flag set, so the message by itself is enough to need
    // composing.
    EXPECT_EQ(console::host::Compose(shell, picture.data(), composed.data(), {}, {"a message"}), composed.data());
}

}  // namespace
