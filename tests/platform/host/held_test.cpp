// SPDX-License-Identifier: GPL-2.0-or-later
// What the player holds: a game controller's left stick as the D-pad. A light touch or a
// resting stick's drift moves nothing, a clear push is the D-pad direction, a diagonal
// push gives two directions. (What is swallowed and let go again is the shell's test.)
#include <gtest/gtest.h>

#include "host/held.h"
#include "pspctrl.h"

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
        EXPECT_EQ(console::host::StickButtons(c.x, c.y), c.buttons);
    }
}

}  // namespace
