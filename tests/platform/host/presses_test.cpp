// SPDX-License-Identifier: GPL-2.0-or-later
// What the game sees of the player's presses: each for a whole pass of its reads (three
// blanks it waits for), or for as long as it is held, whichever is longer; a tap that
// comes and goes between two blanks still counts, and blanks no thread of the game waits
// for (a late console's, passing in one go) do not use a press up. Each case is a run
// of steps: the port publishing what is held, and blanks with what the game must see at
// each and whether the game waits for it.
#include <gtest/gtest.h>

#include <vector>

#include "host/presses.h"
#include "pspctrl.h"

namespace {

using console::host::Presses;

constexpr uint32_t R = PSP_CTRL_RIGHT, U = PSP_CTRL_UP, X = PSP_CTRL_CROSS;

struct Step {
    bool blank;        // a blank, else the port publishes `buttons` as held
    uint32_t buttons;  // held, or what the game sees at the blank
    bool awaited = true;  // a thread of the game waits for the blank
};
Step Hold(uint32_t buttons) { return {false, buttons}; }
Step Blank(uint32_t seen) { return {true, seen}; }
Step Unawaited(uint32_t seen) { return {true, seen, false}; }

struct Case {
    const char* what;
    std::vector<Step> steps;
};

TEST(Presses, EachCountsForAWholePassOrAsLongAsHeld) {
    const Case cases[] = {
        {"nothing held, nothing seen", {Blank(0), Hold(0), Blank(0)}},
        {"a tap between two blanks shows at the next three",
         {Blank(0), Hold(R), Hold(0), Blank(R), Blank(R), Blank(R), Blank(0)}},
        {"a tap let go after one blank shows at three in all",
         {Hold(U), Blank(U), Hold(0), Blank(U), Blank(U), Blank(0)}},
        {"a key held longer shows while held, and not once let go",
         {Hold(R), Blank(R), Blank(R), Blank(R), Blank(R), Blank(R), Hold(0), Blank(0)}},
        {"two taps at other blanks keep their own counts",
         {Hold(R), Hold(0), Blank(R), Hold(X), Hold(0), Blank(R | X), Blank(R | X), Blank(X), Blank(0)}},
        {"a second press starts a pass of its own",
         {Hold(R), Hold(0), Blank(R), Blank(R), Hold(R), Hold(0), Blank(R), Blank(R), Blank(R), Blank(0)}},
        {"a button still held when another is pressed", {Hold(R), Blank(R), Hold(R | U), Blank(R | U), Hold(R),
                                                         Blank(R | U), Blank(R | U), Blank(R), Hold(0), Blank(0)}},
        {"blanks nobody waits for count for nothing (a late console's blanks passing in one go)",
         {Hold(R), Hold(0), Blank(R), Unawaited(R), Unawaited(R), Unawaited(R), Blank(R), Blank(R), Blank(0)}},
        {"a press made in a run of blanks passing in one go",
         {Unawaited(0), Hold(X), Hold(0), Unawaited(X), Unawaited(X), Blank(X), Blank(X), Blank(X), Blank(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Presses presses;
        int blank = 0;
        for (const Step& step : c.steps) {
            if (!step.blank) {
                console::host::PublishHeld(presses, step.buttons);
                continue;
            }
            EXPECT_EQ(console::host::ShownAtBlank(presses, step.awaited), step.buttons) << "at blank " << blank;
            blank++;
        }
        EXPECT_FALSE(console::host::PressPending(presses));
    }
}

TEST(Presses, APendingPressIsKnownUntilItsPassIsOver) {
    Presses presses;
    console::host::NotePressed(presses, X);  // pressed and let go in one go
    EXPECT_TRUE(console::host::PressPending(presses)) << "pressed, not yet shown";
    for (int i = 0; i < console::host::kPassBlanks; i++) {
        EXPECT_TRUE(console::host::PressPending(presses));
        EXPECT_EQ(console::host::ShownAtBlank(presses, true), X);
    }
    EXPECT_EQ(console::host::ShownAtBlank(presses, true), 0u);
    EXPECT_FALSE(console::host::PressPending(presses));
}

// A game that waits for no blank any more (it has ended) does not keep a press for ever.
TEST(Presses, APressNoBlankIsAwaitedForIsLetGoInTheEnd) {
    Presses presses;
    console::host::NotePressed(presses, U);
    for (int i = 0; i < console::host::kUnawaitedBlanks; i++)
        ASSERT_EQ(console::host::ShownAtBlank(presses, false), U) << "blank " << i;
    EXPECT_EQ(console::host::ShownAtBlank(presses, false), 0u);
    EXPECT_FALSE(console::host::PressPending(presses));
    console::host::PublishHeld(presses, U);
    console::host::ResetPresses(presses);
    EXPECT_EQ(console::host::ShownAtBlank(presses, true), 0u) << "a run's start holds nothing";
}

}  // namespace
