// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine beneath the graphics module: its drawing of a blit's strips
// against the per-fragment reference, and the display list's bounds (the rasteriser's
// own tests are in tests/platform/ge_raster_test.cpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ge_raster.h"
#include "graphics.h"
#include "pspgu.h"
#include "random_texels.h"
#include "test_util.h"

namespace {

using console::ge::DrawSpriteReference;
using console::ge::PixelState;
using console::ge::Target;
using console::ge::Texture;
using support::RandomTexels;

// A blit reaches the engine as strips at most 64 pixels wide, which it draws as whole
// rows. The screen must hold exactly what the reference gives strip by strip: random
// pictures, source rectangles and positions over every edge of the screen.
TEST(SpritePaths, BlitStripsMatchReference) {
    gfxtest::OnConsole([] {
        initGraphics();
        std::mt19937 rng(77);
        PixelState st = {};
        st.texture = true, st.blend = true;
        st.alphaTest = true, st.alphaFunc = GU_GREATER, st.alphaRef = 0, st.alphaMask = 0xFF;
        for (int round = 0; round < 100; round++) {
            Image* picture = createImage(1 + int(rng() % 300), 1 + int(rng() % 120));
            std::vector<uint32_t> texels =
                RandomTexels(rng, size_t(picture->bufferWidth) * picture->bufferHeight);
            std::copy(texels.begin(), texels.end(), picture->pixels);
            int sx = int(rng() % picture->width), sy = int(rng() % picture->height);
            int w = 1 + int(rng() % (picture->width - sx)), h = 1 + int(rng() % (picture->height - sy));
            int dx = int(rng() % (SCREEN_WIDTH + w)) - w, dy = int(rng() % (SCREEN_HEIGHT + h)) - h;

            Color* screen = getVramDrawBuffer();
            for (int i = 0; i < PSP_LINE_SIZE * SCREEN_HEIGHT; i++) screen[i] = rng() | (rng() % 2 ? 0xFF000000u : 0);
            std::vector<uint32_t> expected(screen, screen + PSP_LINE_SIZE * SCREEN_HEIGHT);
            Target target = {expected.data(), PSP_LINE_SIZE, nullptr, 0, 0, 0, SCREEN_WIDTH, SCREEN_HEIGHT};
            Texture tex = {picture->pixels, picture->bufferWidth, picture->bufferWidth, picture->bufferHeight};
            for (int j = 0; j < w; j += 64) {
                int sw = std::min(64, w - j);
                DrawSpriteReference(target, tex, st, {sx + j, sy, dx + j, dy, sx + j + sw, sy + h, dx + j + sw, dy + h, 0});
            }

            blitAlphaImageToScreen(sx, sy, w, h, picture, dx, dy);
            std::vector<uint32_t> got(screen, screen + PSP_LINE_SIZE * SCREEN_HEIGHT);
            ASSERT_EQ(got, expected) << "round " << round << ": " << w << "x" << h << " from " << sx << "," << sy
                                     << " of " << picture->width << "x" << picture->height << " at " << dx << ","
                                     << dy;
            freeImage(picture);
        }
    });
}

// A batch that would run past the end of its list stops the program with a clear
// line, before writing past the list.
TEST(DisplayListDeathTest, OverflowIsAHardError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            alignas(16) static unsigned int small[64];
            sceGuInit();
            sceGuStart(GU_DIRECT, small, sizeof small);
            for (int i = 0; i < 64; i++) sceGuGetMemory(20);
        },
        "graphics engine: display list overflow");
}

TEST(DisplayList, GetMemoryComesFromTheList) {
    alignas(16) static unsigned int list[256];
    sceGuInit();
    sceGuStart(GU_DIRECT, list, sizeof list);
    auto* a = static_cast<unsigned char*>(sceGuGetMemory(20));
    auto* b = static_cast<unsigned char*>(sceGuGetMemory(20));
    auto* listBytes = reinterpret_cast<unsigned char*>(list);
    EXPECT_TRUE(a >= listBytes && a + 20 <= listBytes + sizeof list);
    EXPECT_TRUE(b >= a + 20 && b + 20 <= listBytes + sizeof list);
    sceGuTerm();
}

}  // namespace
