// SPDX-License-Identifier: GPL-2.0-or-later
// What the platform draws over the picture: messages wrapped to the picture's width.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/overlay.h"

namespace {

TEST(Messages, LongOnesWrapAtSpacesWithinTheLine) {
    using console::host::kColumns;
    using console::host::Wrap;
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
