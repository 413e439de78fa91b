// SPDX-License-Identifier: GPL-2.0-or-later
// Software drawing on pictures and on the screen: copies, fills, pixels, lines and
// 8 x 8 text with its cell bounds, and which routines heed the initialised flag.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "graphics.h"
#include "pspdebug.h"
#include "test_util.h"

namespace {

using gfxtest::Background;
using gfxtest::OnConsole;
using gfxtest::PaintBackground;
using Points = std::set<std::pair<int, int>>;

// The pixels of a picture (its whole buffer) that are not 0.
Points SetPixels(Image* image) {
    // The scan runs to the buffer's size, not the picture's, so a stray pixel in the spare area
    // beyond the picture counts as set as well.
    Points points;
    for (int y = 0; y < image->bufferHeight; y++)
        for (int x = 0; x < image->bufferWidth; x++)
            if (getPixelImage(x, y, image) != 0) points.insert({x, y});
    return points;
}

// The expected pixels are a set, so a case checks which pixels a line covers, not the order they
// are drawn in or whether one is drawn twice.
struct LineCase {
    int x0, y0, x1, y1;
    Points expected;
};

// Both end points are drawn, and where the ideal line passes halfway between two pixels, the
// shorter axis steps towards the end point. From (0,0) to (4,1) the height at x = 2 is 0.5 and the
// pixel is (2,1); drawn backwards from (4,1), the same tie gives (2,0). A line and its reverse may
// therefore differ.
const LineCase kLines[] = {
    {0, 0, 4, 1, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}}},
    {4, 1, 0, 0, {{4, 1}, {3, 1}, {2, 0}, {1, 0}, {0, 0}}},
    {0, 0, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    {5, 5, 5, 5, {{5, 5}}},
    {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
    {0, 0, 1, 4, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {1, 4}}},  // steep: a tie steps
    {5, 4, 1, 2, {{5, 4}, {4, 3}, {3, 3}, {2, 2}, {1, 2}}},  // both steps negative
    {3, 5, 2, 1, {{3, 5}, {3, 4}, {2, 3}, {2, 2}, {2, 1}}},  // steep, both negative
    {2, 6, 2, 0, {{2, 6}, {2, 5}, {2, 4}, {2, 3}, {2, 2}, {2, 1}, {2, 0}}},
};

TEST(DrawLine, OnAPicture) {
    for (const LineCase& c : kLines) {
        // Each case gets a new picture, which starts as all zeros, so the pixels found afterwards
        // are those of this one line.
        Image* image = createImage(8, 8);
        drawLineImage(c.x0, c.y0, c.x1, c.y1, 0xFFFFFFFF, image);
        EXPECT_EQ(SetPixels(image), c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        freeImage(image);
    }
}

TEST(DrawLine, OnTheScreen) {
    OnConsole([] {
        initGraphics();
        for (const LineCase& c : kLines) {
            Color* draw = getVramDrawBuffer();
            // The screen is shared by all cases, so the previous line has to be wiped before the
            // next is drawn.
            for (int y = 0; y < 10; y++)
                for (int x = 0; x < 10; x++) draw[y * PSP_LINE_SIZE + x] = 0;
            // Moving the line by 2 and 3 leaves a margin at its left and top, where a stray pixel
            // would turn up as a negative coordinate. The largest table coordinates, x = 5 and y =
            // 6, land on 7 and 9, still inside the 10 x 10 area that is cleared and read back.
            drawLineScreen(c.x0 + 2, c.y0 + 3, c.x1 + 2, c.y1 + 3, 0xFF00FF00);
            Points points;
            for (int y = 0; y < 10; y++)
                for (int x = 0; x < 10; x++)
                    if (getPixelScreen(x, y) != 0) points.insert({x - 2, y - 3});
            EXPECT_EQ(points, c.expected) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        }
    });
}

// What text drawn with its first cell at (x, y) and further cells at the given x
// positions makes of a target painted with Background: the glyph's set bits.
void DrawExpectedText(std::vector<Color>& target, int lineWidth, const std::vector<int>& cells, int y,
                      const std::string& text, Color color) {
    // Cell i shows character i, so the list of cells may be shorter than the text (the rest is not
    // drawn) but must not be longer.
    for (size_t i = 0; i < cells.size(); i++) {
        // The cast keeps bytes above 0x7F from becoming negative indices: 0x80 selects the eight
        // bytes from 1024 on. In each byte the top bit is the leftmost pixel, and clear bits leave
        // the target as it was.
        const unsigned char* glyph = &msx[(unsigned char)text[i] * 8];
        for (int r = 0; r < 8; r++)
            for (int c = 0; c < 8; c++)
                if (glyph[r] & (0x80 >> c)) target[(y + r) * lineWidth + cells[i] + c] = color;
    }
}

// A blank glyph would look the same drawn or skipped, so the characters used below have to pass
// this check first.
bool GlyphHasPixels(int g) {
    for (int r = 0; r < 8; r++)
        if (msx[g * 8 + r]) return true;
    return false;
}

TEST(PrintText, CellsMustLieOnTheScreen) {
    struct Case {
        int x, y;
        std::string text;
        std::vector<int> cells;  // the left edges of the cells drawn
    };
    // A cell is drawn only if all its 8 x 8 pixels are on the screen. At x = 472 it ends at 480
    // and fits; at 473 it is dropped whole, not clipped. "ABC" from 460 has cells at 460, 468 and
    // 476, and the last would end at 484, so two remain. Downwards, 264 + 8 = 272 is the last row
    // that fits.
    const Case cases[] = {
        {472, 0, "A", {472}},        {473, 0, "A", {}},       {-1, 0, "A", {}},
        {0, 264, "B", {0}},          {0, 265, "B", {}},       {0, -1, "B", {}},
        {460, 100, "ABC", {460, 468}}, {8, 8, "", {}},
        {16, 50, "\x80\xFE\n", {16, 24, 32}},  // bytes above 0x7F and control bytes draw glyphs
    };
    for (int g : {int('A'), int('B'), int('C'), 0x80, 0xFE, int('\n')}) ASSERT_TRUE(GlyphHasPixels(g)) << g;
    for (const Case& c : cases) {
        OnConsole([&] {
            initGraphics();
            Color* draw = getVramDrawBuffer();
            PaintBackground(draw);
            // The copy is taken after painting and spans full lines of PSP_LINE_SIZE, so writes
            // into the columns right of the visible screen are caught too.
            std::vector<Color> expected(draw, draw + PSP_LINE_SIZE * SCREEN_HEIGHT);
            DrawExpectedText(expected, PSP_LINE_SIZE, c.cells, c.y, c.text, 0xFF00FFFF);
            printTextScreen(c.x, c.y, c.text.c_str(), 0xFF00FFFF);
            std::vector<Color> actual(draw, draw + PSP_LINE_SIZE * SCREEN_HEIGHT);
            EXPECT_TRUE(actual == expected) << "text at " << c.x << "," << c.y;
        });
    }
}

TEST(PrintText, CellsMustLieInThePicture) {
    // The limit is the picture's size, not its buffer's: "ABC" at x = 0 loses its third cell,
    // since 16 + 8 = 24 is past 20 although the buffer is 32 wide. Likewise y = 3 ends at 11, past
    // 10, and nothing is drawn.
    struct Case {
        int x, y;
        std::vector<int> cells;
    };
    // A picture 20 wide and 10 high (its buffer is 32 x 16).
    const Case cases[] = {{0, 2, {0, 8}}, {0, 3, {}}, {12, 0, {12}}, {13, 0, {}}, {-1, 0, {}}};
    OnConsole([&] {
        // printTextImage draws nothing before initialisation, even though its target is a picture
        // in memory.
        initGraphics();
        for (const Case& c : cases) {
            Image* image = createImage(20, 10);
            for (int i = 0; i < 32 * 16; i++) image->pixels[i] = Background(i % 32, i / 32);
            std::vector<Color> expected(image->pixels, image->pixels + 32 * 16);
            DrawExpectedText(expected, 32, c.cells, c.y, "ABC", 0xFFFFFFFF);
            printTextImage(c.x, c.y, "ABC", 0xFFFFFFFF, image);
            std::vector<Color> actual(image->pixels, image->pixels + 32 * 16);
            EXPECT_TRUE(actual == expected) << "text at " << c.x << "," << c.y;
            freeImage(image);
        }
    });
}

// Which routines do nothing while the module is not initialised: exactly
// fillScreenRect, printTextScreen and printTextImage; the others draw as always.
TEST(SoftwareDrawing, OnlyTheGuardedRoutinesWaitForInitialisation) {
    struct Case {
        const char* name;
        bool guarded;
        std::function<void(Image*)> draw;
    };
    // Every routine is given a colour other than 0 and a place within the top left 8 x 8 pixels of
    // its target, because a change is recognised by pixels that are no longer 0.
    const Case cases[] = {
        {"fillScreenRect", true, [](Image*) { fillScreenRect(0xFF123456, 1, 1, 2, 2); }},
        {"printTextScreen", true, [](Image*) { printTextScreen(0, 0, "A", 0xFF123456); }},
        {"printTextImage", true, [](Image* im) { printTextImage(0, 0, "A", 0xFF123456, im); }},
        {"putPixelScreen", false, [](Image*) { putPixelScreen(0xFF123456, 1, 1); }},
        {"drawLineScreen", false, [](Image*) { drawLineScreen(0, 0, 3, 3, 0xFF123456); }},
        {"putPixelImage", false, [](Image* im) { putPixelImage(0xFF123456, 1, 1, im); }},
        {"drawLineImage", false, [](Image* im) { drawLineImage(0, 0, 3, 3, 0xFF123456, im); }},
        {"fillImageRect", false, [](Image* im) { fillImageRect(0xFF123456, 1, 1, 2, 2, im); }},
        {"clearImage", false, [](Image* im) { clearImage(0xFF123456, im); }},
    };
    OnConsole([&] {
        initGraphics();
        // Initialising first and then disabling leaves a draw buffer to look at while the flag is
        // off.
        disableGraphics();
        for (const Case& c : cases) {
            // Without this wipe, the pixel putPixelScreen leaves at (1, 1) would make each later
            // case appear to have drawn.
            Color* draw = getVramDrawBuffer();
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) draw[y * PSP_LINE_SIZE + x] = 0;
            Image* image = createImage(16, 16);
            c.draw(image);
            // A routine draws either on the picture or on the screen, so one flag gathers changes
            // from both.
            bool changed = !SetPixels(image).empty();
            for (int y = 0; y < 8; y++)
                for (int x = 0; x < 8; x++) changed |= getPixelScreen(x, y) != 0;
            EXPECT_EQ(changed, !c.guarded) << c.name;
            freeImage(image);
        }
    });
}

// getPixelScreen reads the draw buffer: right after a flip, the one that was shown.
TEST(SoftwareDrawing, ScreenPixelsAreThoseOfTheDrawBuffer) {
    OnConsole([] {
        initGraphics();
        PaintBackground(getVramDisplayBuffer());
        putPixelScreen(0xFF0000FF, 10, 20);
        EXPECT_EQ(getPixelScreen(10, 20), 0xFF0000FFu);
        flipScreen();
        EXPECT_EQ(getPixelScreen(10, 20), Background(10, 20));
        EXPECT_EQ(getVramDisplayBuffer()[20 * PSP_LINE_SIZE + 10], 0xFF0000FFu);
        // With two buffers, the second flip brings the first one back as the draw buffer, its
        // pixel intact.
        flipScreen();
        EXPECT_EQ(getPixelScreen(10, 20), 0xFF0000FFu);
    });
}

TEST(SoftwareDrawing, FillScreenRectCoversItsRectangle) {
    OnConsole([] {
        initGraphics();
        Color* draw = getVramDrawBuffer();
        PaintBackground(draw);
        // This rectangle ends exactly at the screen's corner, 470 + 10 = 480 and 260 + 12 = 272.
        // The scan below goes on to PSP_LINE_SIZE, so a column too many would show.
        fillScreenRect(0xFF445566, 470, 260, 10, 12);
        fillScreenRect(0xFF778899, 5, 5, 0, 10);  // width 0: nothing
        fillScreenRect(0xFF778899, 5, 5, 10, -1);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < PSP_LINE_SIZE; x++) {
                bool inside = x >= 470 && x < 480 && y >= 260;
                ASSERT_EQ(draw[y * PSP_LINE_SIZE + x], inside ? 0xFF445566u : Background(x, y)) << x << "," << y;
            }
    });
}

TEST(ImageDrawing, FillImageRectAndClearImage) {
    Image* image = createImage(480, 272);
    fillImageRect(0xFF010203, 3, 4, 5, 2, image);
    Points expected;
    for (int y = 4; y < 6; y++)
        for (int x = 3; x < 8; x++) expected.insert({x, y});
    EXPECT_EQ(SetPixels(image), expected);
    clearImage(0x12345678, image);
    // clearImage fills the whole 512 x 512 buffer, including the spare area outside the 480 x 272
    // picture.
    for (int i = 0; i < 512 * 512; i++) ASSERT_EQ(image->pixels[i], 0x12345678u) << i;
    freeImage(image);
}

TEST(ImageDrawing, BlitAlphaImageToImageCopiesOnlyOpaquePixels) {
    Image* source = createImage(3, 1);
    // Alpha 0xFE is the telling case: only exactly 0xFF counts as opaque, and nothing is blended.
    source->pixels[0] = 0xFF112233;
    source->pixels[1] = 0xFE112233;
    source->pixels[2] = 0x00112233;
    Image* destination = gfxtest::SolidImage(8, 4, 0xFF999999);
    blitAlphaImageToImage(0, 0, 3, 1, source, 2, 1, destination);
    EXPECT_EQ(getPixelImage(2, 1, destination), 0xFF112233u);
    EXPECT_EQ(getPixelImage(3, 1, destination), 0xFF999999u);
    EXPECT_EQ(getPixelImage(4, 1, destination), 0xFF999999u);
    EXPECT_EQ(getPixelImage(1, 1, destination), 0xFF999999u);
    freeImage(source);
    freeImage(destination);
}

TEST(ImageDrawing, BlitImageToImageCopiesTheRectangle) {
    Image* source = createImage(40, 30);
    gfxtest::FillRandom(source, 3, false);
    Image* destination = gfxtest::SolidImage(20, 20, 0xFF999999);
    // Source (7, 9) lands on (10, 12), so a destination pixel is traced back by subtracting 10 and
    // 12 and adding 7 and 9.
    blitImageToImage(7, 9, 5, 4, source, 10, 12, destination);
    for (int y = 0; y < destination->bufferHeight; y++)
        for (int x = 0; x < destination->bufferWidth; x++) {
            bool inside = x >= 10 && x < 15 && y >= 12 && y < 16;
            Color expected = inside ? getPixelImage(x - 10 + 7, y - 12 + 9, source) : 0xFF999999u;
            ASSERT_EQ(getPixelImage(x, y, destination), expected) << x << "," << y;
        }
    freeImage(source);
    freeImage(destination);
}

// Copies within one picture go row by row from the top, each row left to right, one
// pixel at a time: a copy one pixel to the right smears the first pixel along.
TEST(ImageDrawing, OverlappingCopiesFollowTheOrder) {
    Image* image = createImage(8, 8);
    // The values 1 to 64 are all different, so each result tells which pixel it came from.
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) putPixelImage(Color(y * 8 + x + 1), x, y, image);
    // The copies touch separate pixels and do not disturb each other. In row 0, each read finds
    // the 1 just written, up to x = 4, and x = 5 keeps its 6. In column 0, the 17 of row 2 runs
    // down to row 5 in the same way.
    blitImageToImage(0, 0, 4, 1, image, 1, 0, image);  // right by one
    blitImageToImage(0, 2, 1, 3, image, 0, 3, image);  // down by one
    // Moving left, each pixel is read before it is overwritten: 52 to 55 move to x = 2 to 5, and x
    // = 6 keeps its own 55, hence the pair.
    blitImageToImage(3, 6, 4, 1, image, 2, 6, image);  // left by one: a plain shift
    std::vector<Color> row0, column0, row6;
    for (int x = 0; x < 6; x++) row0.push_back(getPixelImage(x, 0, image));
    for (int y = 2; y < 7; y++) column0.push_back(getPixelImage(0, y, image));
    for (int x = 1; x < 8; x++) row6.push_back(getPixelImage(x, 6, image));
    EXPECT_EQ(row0, (std::vector<Color>{1, 1, 1, 1, 1, 6}));
    EXPECT_EQ(column0, (std::vector<Color>{17, 17, 17, 17, 49}));
    EXPECT_EQ(row6, (std::vector<Color>{50, 52, 53, 54, 55, 55, 56}));
    freeImage(image);
}

}  // namespace
