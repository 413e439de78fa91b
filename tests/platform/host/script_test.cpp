// SPDX-License-Identifier: GPL-2.0-or-later
// Controller scripts: what a line holds, and the faults refused with their line number.
#include <gtest/gtest.h>

#include "pspctrl.h"
#include "host/script.h"

namespace {

using console::script::Line;

// Six lines of text give four entries: the comment line and the blank one make none. The count is
// asserted first because the checks after it index the vector.
TEST(Script, ParsesFramesButtonsNoneAndComments) {
    std::vector<Line> lines;
    std::string error;
    ASSERT_TRUE(console::script::Parse("s", "# a comment\n\n0 START\n10 RIGHT UP # two\n20 -\n30 HOME\n", &lines, &error))
        << error;
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].frame, 0u);
    EXPECT_EQ(lines[0].buttons, unsigned(PSP_CTRL_START));
    // Several names on a line are joined into one mask, and the comment behind them is dropped.
    EXPECT_EQ(lines[1].buttons, unsigned(PSP_CTRL_RIGHT | PSP_CTRL_UP));
    // A lone "-" means no button at all. A frame with nothing after it is refused instead, as the
    // faults below show.
    EXPECT_EQ(lines[2].buttons, 0u);
    EXPECT_EQ(lines[3].buttons, unsigned(PSP_CTRL_HOME));
}

struct BadScript {
    const char* text;
    const char* error;
};

class ScriptFaults : public testing::TestWithParam<BadScript> {};

TEST_P(ScriptFaults, AreRefusedWithTheirLine) {
    std::vector<Line> lines;
    std::string error;
    EXPECT_FALSE(console::script::Parse("play.script", GetParam().text, &lines, &error));
    // Searching backwards from position 0 can only match at the start, so the message must begin
    // with the expected text and may go on after it.
    EXPECT_EQ(error.rfind(GetParam().error, 0), 0u) << error;
}

INSTANTIATE_TEST_SUITE_P(Script, ScriptFaults,
                         testing::Values(BadScript{"1 START\nfive CROSS\n", "play.script:2: 'five' is not a frame"},
                                         BadScript{"1 JUMP\n", "play.script:1: unknown button 'JUMP'"},
                                         BadScript{"# c\n5 UP\n5 DOWN\n", "play.script:3: frame 5 does not come after"},
                                         BadScript{"7\n", "play.script:1: no buttons"},
                                         BadScript{"1 - UP\n", "play.script:1: '-' holds no button"},
                                         BadScript{"-3 UP\n", "play.script:1: '-3' is not a frame"},
                                         BadScript{"1 start\n", "play.script:1: unknown button 'start'"}),
                         [](const testing::TestParamInfo<BadScript>& param) {
                             // gtest allows only letters, digits and underscores in these names,
                             // so the index is used: Case0, Case1 and so on.
                             return "Case" + std::to_string(param.index);
                         });

}  // namespace
