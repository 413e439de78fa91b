// The window back-end's left stick: a light touch or a resting stick's drift moves
// nothing, a clear push is the D-pad direction, a diagonal push gives two directions.
#include <gtest/gtest.h>

#include "pspctrl.h"
#include "window_input.h"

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
