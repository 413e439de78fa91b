// SPDX-License-Identifier: GPL-2.0-or-later
// The screen through the graphics module and the engine: set-up, the two frame
// buffers, blits cut into strips, clipping, blending, painter's order and the guards.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "graphics.h"
#include "graphics_internal.h"
#include "pspdisplay.h"
#include "pspge.h"
#include "test_files.h"
#include "test_util.h"

namespace {

using gfxtest::Background;
using gfxtest::OnConsole;
using gfxtest::PaintBackground;

Color* VramBase() { return static_cast<Color*>(sceGeEdramGetAddr()); }

TEST(Screen, DrawAndDisplayBuffersAlternate) {
    OnConsole([] {
        initGraphics();
        Color* base = VramBase();
        Color* second = base + 0x88000 / 4;
        EXPECT_EQ(getVramDrawBuffer(), second);
        EXPECT_EQ(getVramDisplayBuffer(), base);
        flipScreen();
        EXPECT_EQ(getVramDrawBuffer(), base);
        EXPECT_EQ(getVramDisplayBuffer(), second);
        flipScreen();
        EXPECT_EQ(getVramDrawBuffer(), second);
        EXPECT_EQ(getVramDisplayBuffer(), base);
    });
}

// After a flip the engine draws into the new draw buffer, the one getVramDrawBuffer names.
TEST(Screen, EngineFollowsTheFlip) {
    OnConsole([] {
        initGraphics();
        Image* red = gfxtest::SolidImage(4, 4, 0xFF0000FF);
        for (int frame = 0; frame < 3; frame++) {
            Color* draw = getVramDrawBuffer();
            Color* shown = getVramDisplayBuffer();
            Color shownBefore = shown[0];
            draw[0] = 0;
            blitAlphaImageToScreen(0, 0, 1, 1, red, 0, 0);
            EXPECT_EQ(draw[0], 0xFF0000FFu) << frame;
            EXPECT_EQ(shown[0], shownBefore) << frame;
            flipScreen();
        }
        freeImage(red);
    });
}

// What the display shows at a vertical blank is the buffer last flipped to the front.
TEST(Screen, DisplayShowsTheFlippedBuffer) {
    std::string dir = support::ScratchDir();
    console::Options options;
    options.framesDir = dir + "/frames";
    uint64_t shownAt = 0;
    OnConsole(
        [&] {
            initGraphics();
            Color* draw = getVramDrawBuffer();
            PaintBackground(draw);
            flipScreen();
            sceDisplayWaitVblankStart();
            shownAt = console::VblankCount();
        },
        options);
    char name[32];
    std::snprintf(name, sizeof name, "/%06llu.png", (unsigned long long)shownAt);
    Image* frame = loadImage((options.framesDir + name).c_str());
    ASSERT_NE(frame, nullptr) << options.framesDir + name;
    for (int y = 0; y < SCREEN_HEIGHT; y += 17)
        for (int x = 0; x < SCREEN_WIDTH; x += 13)
            ASSERT_EQ(getPixelImage(x, y, frame), Background(x, y)) << x << "," << y;
    freeImage(frame);
}

// The trace of a headless console on which the graphics start and `drawing` runs.
std::string TraceOfDrawing(const std::function<void()>& drawing) {
    console::Options options;
    options.tracePath = support::ScratchDir() + "/trace";
    OnConsole(
        [&] {
            initGraphics();
            drawing();
        },
        options);
    return options.tracePath;
}

// The sprites one blit hands to the engine, from the trace: "u0,v0,u1,v1 x0,y0,x1,y1".
std::vector<std::string> SpritesOfBlit(int width) {
    std::string trace = TraceOfDrawing([&] {
        Image* picture = createImage(256, 16);
        blitAlphaImageToScreen(3, 2, width, 10, picture, -20, 7);
        freeImage(picture);
    });
    std::vector<std::string> sprites;
    for (const std::string& line : support::TraceLines(trace, "sprite")) {
        unsigned long long vblank;
        int tex, u0, v0, u1, v1, x0, y0, x1, y1;
        if (std::sscanf(line.c_str(), "sprite %llu tex=%d u=%d,%d,%d,%d xy=%d,%d,%d,%d", &vblank, &tex, &u0, &v0,
                        &u1, &v1, &x0, &y0, &x1, &y1) != 10) {
            ADD_FAILURE() << "bad trace line: " << line;
            continue;
        }
        EXPECT_EQ(tex, 0);
        char text[96];
        std::snprintf(text, sizeof text, "%d,%d,%d,%d %d,%d,%d,%d", u0, v0, u1, v1, x0, y0, x1, y1);
        sprites.push_back(text);
    }
    return sprites;
}

TEST(Screen, BlitIsCutIntoStripsOf64) {
    struct Case {
        int width;
        std::vector<std::string> sprites;
    };
    // Source (3, 2), 10 rows, destination (-20, 7): u and x advance together.
    const Case cases[] = {
        {130, {"3,2,67,12 -20,7,44,17", "67,2,131,12 44,7,108,17", "131,2,133,12 108,7,110,17"}},
        {64, {"3,2,67,12 -20,7,44,17"}},
        {65, {"3,2,67,12 -20,7,44,17", "67,2,68,12 44,7,45,17"}},
        {0, {}},
        {-5, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(SpritesOfBlit(c.width), c.sprites) << "width " << c.width;
}

// A blit of width 0 still closes its batch: the next blit draws.
TEST(Screen, EmptyBlitLeavesTheEngineReady) {
    OnConsole([] {
        initGraphics();
        Image* green = gfxtest::SolidImage(8, 8, 0xFF00FF00);
        blitAlphaImageToScreen(0, 0, 0, 8, green, 0, 0);
        EXPECT_EQ(getVramDrawBuffer()[0], 0u);
        blitAlphaImageToScreen(0, 0, 8, 8, green, 0, 0);
        EXPECT_EQ(getVramDrawBuffer()[7 * PSP_LINE_SIZE + 7], 0xFF00FF00u);
        freeImage(green);
    });
}

// An opaque picture blitted anywhere: the part on the screen lands where the unclipped
// rectangle puts it, nothing else changes (the padding beyond x 479 included).
TEST(Screen, BlitIsClippedToTheScreen) {
    struct Case {
        int sx, sy, width, height, dx, dy;
    };
    const Case cases[] = {
        {0, 0, 311, 35, -117, 170},  // the pick at its leftmost
        {5, 3, 100, 60, 430, 240},   // past the right and bottom edges
        {0, 0, 50, 50, -10, -20},    // above and left
        {0, 0, 200, 40, -300, 10},   // wholly off the left edge
        {0, 0, 480, 272, 0, 0},      // the whole screen
        {2, 1, 64, 64, 479, 271},    // one pixel on the screen
    };
    for (const Case& c : cases) {
        OnConsole([&] {
            initGraphics();
            Image* picture = createImage(512, 512);
            gfxtest::FillRandom(picture, uint32_t(c.dx * 31 + c.dy), true);
            Color* draw = getVramDrawBuffer();
            PaintBackground(draw);
            blitAlphaImageToScreen(c.sx, c.sy, c.width, c.height, picture, c.dx, c.dy);
            int wrong = 0;
            for (int y = 0; y < SCREEN_HEIGHT; y++) {
                for (int x = 0; x < PSP_LINE_SIZE; x++) {
                    bool inside = x < SCREEN_WIDTH && x >= c.dx && x < c.dx + c.width && y >= c.dy &&
                                  y < c.dy + c.height;
                    Color expected = inside ? getPixelImage(x - c.dx + c.sx, y - c.dy + c.sy, picture)
                                            : Background(x, y);
                    if (draw[y * PSP_LINE_SIZE + x] != expected && wrong++ < 5)
                        ADD_FAILURE() << "pixel " << x << "," << y << " of blit to " << c.dx << "," << c.dy;
                }
            }
            EXPECT_EQ(wrong, 0);
            freeImage(picture);
        });
    }
}

TEST(Screen, AlphaDecidesHowMuchOfThePictureShows) {
    OnConsole([] {
        initGraphics();
        Image* picture = createImage(3, 1);
        picture->pixels[0] = 0x00E0C0A0;  // alpha 0: the screen stays
        picture->pixels[1] = 0x80E0C0A0;  // about half and half
        picture->pixels[2] = 0xFFE0C0A0;  // replaces
        Color* draw = getVramDrawBuffer();
        for (int x = 0; x < 3; x++) draw[x] = 0xFF204060;
        blitAlphaImageToScreen(0, 0, 3, 1, picture, 0, 0);
        EXPECT_EQ(draw[0], 0xFF204060u);
        EXPECT_EQ(draw[1], 0xFF808080u);  // each channel (s*128 + d*127) / 255, rounded
        EXPECT_EQ(draw[2], 0xFFE0C0A0u);
        freeImage(picture);
    });
}

// Each blit lands over what the earlier ones left.
TEST(Screen, PaintersOrder) {
    OnConsole([] {
        initGraphics();
        Image* red = gfxtest::SolidImage(20, 20, 0xFF0000FF);
        Image* halfGreen = gfxtest::SolidImage(20, 20, 0x8000FF00);
        Color* draw = getVramDrawBuffer();
        blitAlphaImageToScreen(0, 0, 20, 20, red, 0, 0);
        blitAlphaImageToScreen(0, 0, 20, 20, halfGreen, 10, 0);
        EXPECT_EQ(draw[5], 0xFF0000FFu);
        EXPECT_EQ(draw[15], 0xFF00807Fu);   // green 255*128/255, red 255*127/255
        EXPECT_EQ(draw[25], 0x80008000u);   // over the cleared black, alpha 0: alpha 128
        blitAlphaImageToScreen(0, 0, 20, 20, red, 10, 0);
        EXPECT_EQ(draw[15], 0xFF0000FFu);
        freeImage(red);
        freeImage(halfGreen);
    });
}

TEST(Screen, BlitImageToScreenCopiesUnchanged) {
    OnConsole([] {
        initGraphics();
        Image* picture = createImage(64, 64);
        gfxtest::FillRandom(picture, 7, false);
        Color* draw = getVramDrawBuffer();
        PaintBackground(draw);
        blitImageToScreen(4, 5, 30, 20, picture, 100, 200);
        for (int y = 195; y < 225; y++)
            for (int x = 95; x < 135; x++) {
                bool inside = x >= 100 && x < 130 && y >= 200 && y < 220;
                Color expected = inside ? getPixelImage(x - 100 + 4, y - 200 + 5, picture) : Background(x, y);
                ASSERT_EQ(draw[y * PSP_LINE_SIZE + x], expected) << x << "," << y;
            }
        freeImage(picture);
    });
}

TEST(Screen, ClearScreenClearsTheVisibleDrawBuffer) {
    OnConsole([] {
        initGraphics();
        Color* draw = getVramDrawBuffer();
        Color* shown = getVramDisplayBuffer();
        PaintBackground(draw);
        PaintBackground(shown);
        clearScreen();
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < PSP_LINE_SIZE; x++) {
                ASSERT_EQ(draw[y * PSP_LINE_SIZE + x], x < SCREEN_WIDTH ? 0u : Background(x, y)) << x << "," << y;
                ASSERT_EQ(shown[y * PSP_LINE_SIZE + x], Background(x, y));
            }
    });
}

// The trace names each engine event; textures are numbered in order of first use.
TEST(Screen, TraceOfEngineEvents) {
    std::string trace = TraceOfDrawing([] {
        Image* a = createImage(8, 8);
        Image* b = createImage(8, 8);
        blitAlphaImageToScreen(0, 0, 8, 8, a, 1, 2);
        blitAlphaImageToScreen(0, 0, 8, 8, b, 3, 4);
        blitAlphaImageToScreen(0, 0, 8, 8, a, -5, 6);
        blitImageToScreen(1, 2, 3, 4, b, 5, 6);
        clearScreen();
        flipScreen();
        freeImage(a);
        freeImage(b);
    });
    std::vector<std::string> events;
    for (const std::string& line : support::Lines(support::ReadFile(trace))) {
        std::string name = line.substr(0, line.find(' '));
        if (name == "vblank") continue;
        // Drop the vertical-blank count: "sprite 0 tex=..." -> "sprite tex=...".
        size_t count = line.find(' '), rest = line.find(' ', count + 1);
        events.push_back(rest == std::string::npos ? name : name + line.substr(rest));
    }
    std::vector<std::string> expected = {
        "clear",
        "sprite tex=0 u=0,0,8,8 xy=1,2,9,10",
        "sprite tex=1 u=0,0,8,8 xy=3,4,11,12",
        "sprite tex=0 u=0,0,8,8 xy=-5,6,3,14",
        "copy src=1,2 size=3,4 dst=5,6",
        "clear",
        "flip",
    };
    EXPECT_EQ(events, expected);
}

// The depth test is real: where the depth buffer holds more than the sprites' z of 0,
// nothing is drawn until a clear sets it to 0 again.
TEST(Screen, DepthBufferDecides) {
    OnConsole([] {
        initGraphics();
        auto* depth = reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(VramBase()) + 0x110000);
        depth[10 * PSP_LINE_SIZE + 3] = 5;
        Image* red = gfxtest::SolidImage(8, 8, 0xFF0000FF);
        Color* draw = getVramDrawBuffer();
        blitAlphaImageToScreen(0, 0, 8, 8, red, 0, 8);
        EXPECT_EQ(draw[10 * PSP_LINE_SIZE + 3], 0u);
        EXPECT_EQ(draw[10 * PSP_LINE_SIZE + 4], 0xFF0000FFu);
        clearScreen();
        EXPECT_EQ(depth[10 * PSP_LINE_SIZE + 3], 0);
        blitAlphaImageToScreen(0, 0, 8, 8, red, 0, 8);
        EXPECT_EQ(draw[10 * PSP_LINE_SIZE + 3], 0xFF0000FFu);
        freeImage(red);
    });
}

// A block copy never writes past the end of video memory, whatever its rows.
TEST(Screen, CopyStopsAtTheEndOfVideoMemory) {
    OnConsole([] {
        initGraphics();
        Image* picture = gfxtest::SolidImage(16, 16, 0xFF445566);
        // The draw buffer starts 0x88000 bytes in: its line 751 is the last in video memory.
        blitImageToScreen(0, 0, 16, 16, picture, 500, 745);
        Color* draw = getVramDrawBuffer();
        EXPECT_EQ(draw[751 * PSP_LINE_SIZE + 511], 0xFF445566u);
        EXPECT_EQ(draw[746 * PSP_LINE_SIZE + 500], 0xFF445566u);
        freeImage(picture);
    });
}

// Every guarded screen operation does nothing while the module is not initialised:
// before initGraphics (run in a fresh process, where the module has never been set
// up) and after disableGraphics.
void ExpectGuardedOperationsDoNothing(bool initFirst) {
    OnConsole([&] {
        if (initFirst) {
            initGraphics();
            disableGraphics();
        }
        Color* draw = getVramDrawBuffer();
        Color* shown = getVramDisplayBuffer();
        PaintBackground(draw);
        PaintBackground(shown);
        Image* red = gfxtest::SolidImage(16, 16, 0xFF0000FF);
        Image* target = gfxtest::SolidImage(16, 16, 0xFF00FF00);
        blitAlphaImageToScreen(0, 0, 16, 16, red, 0, 0);
        blitImageToScreen(0, 0, 16, 16, red, 0, 0);
        clearScreen();
        fillScreenRect(0xFFFFFFFF, 0, 0, 10, 10);
        printTextScreen(0, 0, "AB", 0xFFFFFFFF);
        printTextImage(0, 0, "AB", 0xFFFFFFFF, target);
        flipScreen();
        EXPECT_EQ(getVramDrawBuffer(), draw);
        EXPECT_EQ(getVramDisplayBuffer(), shown);
        for (int y = 0; y < SCREEN_HEIGHT; y++)
            for (int x = 0; x < PSP_LINE_SIZE; x++) {
                ASSERT_EQ(draw[y * PSP_LINE_SIZE + x], Background(x, y));
                ASSERT_EQ(shown[y * PSP_LINE_SIZE + x], Background(x, y));
            }
        for (int i = 0; i < 16 * 16; i++) ASSERT_EQ(target->pixels[i], 0xFF00FF00u);
        freeImage(red);
        freeImage(target);
    });
}

TEST(ScreenDeathTest, GuardsBeforeInitGraphics) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (graphicsInitialized()) std::exit(2);
            ExpectGuardedOperationsDoNothing(false);
            std::exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Screen, GuardsAfterDisableGraphics) { ExpectGuardedOperationsDoNothing(true); }

}  // namespace
