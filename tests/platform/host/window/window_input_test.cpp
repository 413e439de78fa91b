// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's pieces that need no display: key bindings.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "pspctrl.h"
#include "host/window_input.h"

namespace {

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

}  // namespace
