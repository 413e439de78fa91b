// SPDX-License-Identifier: GPL-2.0-or-later
// What the game sees of the player's presses: each for a whole pass of its reads (three
// blanks), or for as long as it is held, whichever is longer; a tap that comes and goes
// between two blanks still counts. Each case is a run of steps: the port publishing
// what is held, and blanks with what the game must see at each.
#include <gtest/gtest.h>

#include <vector>

#include "host/presses.h"
#include "pspctrl.h"

namespace {

using console::host::Presses;

constexpr uint32_t R = PSP_CTRL_RIGHT, U = PSP_CTRL_UP, X = PSP_CTRL_CROSS;

struct Step {
    bool blank;     // a blank, else the port publishes `buttons` as held
    uint32_t buttons;  // held, or what the game sees at the blank
};
Step Hold(uint32_t buttons) { return {false, buttons}; }
Step Blank(uint32_t seen) { return {true, seen}; }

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
            EXPECT_EQ(console::host::ShownAtBlank(presses), step.buttons) << "at blank " << blank;
            blank++;
        }
        EXPECT_FALSE(console::host::PressPending(presses));
    }
}

TEST(Presses, APendingPressIsKnownUntilItsPassIsOver) {
    Presses presses;
    console::host::PublishHeld(presses, X);
    console::host::PublishHeld(presses, 0);
    EXPECT_TRUE(console::host::PressPending(presses)) << "pressed, not yet shown";
    for (int i = 0; i < console::host::kPassBlanks; i++) {
        EXPECT_TRUE(console::host::PressPending(presses));
        EXPECT_EQ(console::host::ShownAtBlank(presses), X);
    }
    EXPECT_FALSE(console::host::PressPending(presses));
    console::host::ResetPresses(presses);
    EXPECT_EQ(console::host::ShownAtBlank(presses), 0u);
}

}  // namespace
