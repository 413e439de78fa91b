// SPDX-License-Identifier: GPL-2.0-or-later
// The debug screen: cursor, wrapping, row clearing, tabs and the 2048-byte cut, read
// back from video memory and the trace.
#include <gtest/gtest.h>

#include <string>

#include "console.h"
#include "pspdebug.h"
#include "test_files.h"

namespace {

// Reads video memory as 32-bit pixels, which CellInked searches for text one character cell at a
// time. The tests print from inside a console run and check cursor and cells there, while the last
// one reads the trace after its run has ended. Text shows only once pspDebugScreenInit has been
// called.
const uint32_t* Vram32() { return reinterpret_cast<const uint32_t*>(console::Vram()); }

// True when the 7 x 8 cell at (column, row) holds any foreground pixel.
bool CellInked(int column, int row) {
    // Rows of pixels are 512 apart in memory, wider than the text: column 67 covers x 469 to 475.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 7; x++)
            if (Vram32()[(row * 8 + y) * 512 + column * 7 + x] == 0xFFFFFFFF) return true;
    return false;
}

TEST(DebugScreen, NothingBeforeInit) {
    console::RunOnConsole([] {
        pspDebugScreenPrintf("hidden");
        EXPECT_FALSE(CellInked(0, 0));
    });
}

TEST(DebugScreen, SetXYKeepsAnOutOfRangeCoordinate) {
    console::RunOnConsole([] {
        pspDebugScreenInit();
        pspDebugScreenSetXY(5, 7);
        // Each coordinate is judged alone: column 0 is taken, while row 40 lies past the last row,
        // 33, and leaves row 7 as it was.
        pspDebugScreenSetXY(0, 40);
        EXPECT_EQ(pspDebugScreenGetX(), 0);
        EXPECT_EQ(pspDebugScreenGetY(), 7);
        pspDebugScreenSetXY(68, -1);
        EXPECT_EQ(pspDebugScreenGetX(), 0);
        EXPECT_EQ(pspDebugScreenGetY(), 7);
        // Drawing must agree with the getters, so the letter has to land in the kept position.
        pspDebugScreenPrintf("X");
        EXPECT_TRUE(CellInked(0, 7));
    });
}

TEST(DebugScreen, WrapsAfterColumn67AndClearsTheNewRow) {
    console::RunOnConsole([] {
        pspDebugScreenInit();
        pspDebugScreenSetXY(0, 1);
        pspDebugScreenPrintf("MMMM");  // will be cleared when the text wraps onto row 1
        pspDebugScreenSetXY(60, 0);
        pspDebugScreenPrintf("ABCDEFGH");  // columns 60..67, then wraps
        EXPECT_TRUE(CellInked(67, 0));
        // The wrap comes as soon as column 67 is filled, without waiting for a ninth character.
        EXPECT_EQ(pspDebugScreenGetX(), 0);
        EXPECT_EQ(pspDebugScreenGetY(), 1);
        EXPECT_FALSE(CellInked(0, 1)) << "the new row is cleared first";
        pspDebugScreenSetXY(0, 33);
        pspDebugScreenPrintf("Z\n");
        EXPECT_EQ(pspDebugScreenGetY(), 0) << "after row 33 comes row 0";
        EXPECT_FALSE(CellInked(60, 0)) << "row 0 is cleared when the cursor comes back to it";
    });
}

TEST(DebugScreen, TabIsFiveSpaces) {
    console::RunOnConsole([] {
        pspDebugScreenInit();
        pspDebugScreenPrintf("a\tb");
        // The a takes column 0, the tab columns 1 to 5 and the b column 6, which leaves the cursor
        // at 7.
        EXPECT_EQ(pspDebugScreenGetX(), 7);
        EXPECT_TRUE(CellInked(6, 0));
        EXPECT_FALSE(CellInked(3, 0));
    });
}

TEST(DebugScreen, LongTextIsCutAt2047BytesAndEchoedToTheTrace) {
    console::Options options;
    options.tracePath = testing::TempDir() + "debugscreen.trace";
    console::RunOnConsole(
        [] {
            pspDebugScreenInit();
            std::string text(3000, 'x');
            pspDebugScreenPrintf("%s", text.c_str());
            // 2047 characters from column 0: 30 full rows of 68, then 7 more.
            EXPECT_EQ(pspDebugScreenGetY(), 30);
            // 30 * 68 is 2040, so the cursor stands at column 7.
            EXPECT_EQ(pspDebugScreenGetX(), 2047 - 30 * 68);
            pspDebugScreenPrintf("quote\" tab\t\n");
        },
        options);
    std::string trace = support::ReadFile(options.tracePath);
    // The closing quote right after the 2047th x shows that the trace gets the cut text, not all
    // 3000 characters.
    EXPECT_NE(trace.find("print 0 \"" + std::string(2047, 'x') + "\"\n"), std::string::npos);
    // Quote, tab and newline are escaped, which keeps each print on one line of the trace.
    EXPECT_NE(trace.find("print 0 \"quote\\\" tab\\t\\n\"\n"), std::string::npos);
}

}  // namespace
