// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics engine on its own: the pixel pipeline's blend and tests, the fast
// sprite path (with each blending code) and the engine's drawing of a blit's strips
// against the per-fragment reference, and the display list's bounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "ge_raster.h"
#include "graphics.h"
#include "pspgu.h"
#include "test_util.h"

namespace {

using console::ge::BlendOver;
using console::ge::DrawSpriteFast;
using console::ge::DrawSpriteReference;
using console::ge::PixelState;
using console::ge::Sprite;
using console::ge::Target;
using console::ge::Texture;

TEST(BlendOver, MixesByTheSourceAlpha) {
    struct Case {
        uint32_t src, dst, expected;
    };
    // Expected values worked out by hand: c = round((s*a + d*(255-a)) / 255).
    const Case cases[] = {
        {0x00E0C0A0, 0xFF204060, 0xFF204060},  // alpha 0 leaves the pixel
        {0xFFE0C0A0, 0xFF204060, 0xFFE0C0A0},  // alpha 255 replaces it
        {0x80E0C0A0, 0xFF204060, 0xFF808080},  // 0x80: 128.1, 128.3, 128.4; alpha stays 255
        {0x80FFFFFF, 0x00000000, 0x80808080},  // over a transparent pixel: alpha 128
        {0x01FFFFFF, 0x00000000, 0x01010101},  // 255/255 = 1 exactly
        {0x40000000, 0xC0FFFFFF, 0xD0BFBFBF},  // 191.25 -> 191; alpha 64 + 192*191/255 = 207.8 -> 208
    };
    for (const Case& c : cases)
        EXPECT_EQ(BlendOver(c.src, c.dst), c.expected) << std::hex << c.src << " over " << c.dst;
}

TEST(TestPasses, ComparesValueWithReference) {
    struct Case {
        int func;
        bool below, equal, above;  // value 1, 2, 3 against reference 2
    };
    const Case cases[] = {
        {GU_NEVER, false, false, false}, {GU_ALWAYS, true, true, true},   {GU_EQUAL, false, true, false},
        {GU_NOTEQUAL, true, false, true}, {GU_LESS, true, false, false},  {GU_LEQUAL, true, true, false},
        {GU_GREATER, false, false, true}, {GU_GEQUAL, false, true, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(console::ge::TestPasses(c.func, 1, 2), c.below) << c.func;
        EXPECT_EQ(console::ge::TestPasses(c.func, 2, 2), c.equal) << c.func;
        EXPECT_EQ(console::ge::TestPasses(c.func, 3, 2), c.above) << c.func;
    }
}

// A texture whose pixels come in runs of opaque, transparent and partly transparent
// texels, so that the fast path's whole-block shortcuts and its blending both occur:
// runs about 6 texels long, or about 60 (wide areas of one kind, as in real pictures).
std::vector<uint32_t> RandomTexels(std::mt19937& rng, size_t count) {
    std::vector<uint32_t> texels(count);
    uint32_t alphaKind = 0, runLength = rng() % 2 ? 6 : 60;
    for (size_t i = 0; i < count; i++) {
        if (rng() % runLength == 0) alphaKind = rng() % 3;
        uint32_t alpha = alphaKind == 0 ? 0 : alphaKind == 1 ? 255 : rng() % 256;
        texels[i] = (rng() & 0xFFFFFF) | alpha << 24;
    }
    return texels;
}

// The fast path must give exactly the reference's pixels: random textures, sizes,
// positions over every edge of the clip rectangle, texture wrap, and each render state
// that it takes on; with the blending code built for the processor's widest
// instructions and with the portable code.
class FastPath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override { console::ge::UsePortableBlending(GetParam()); }
    void TearDown() override { console::ge::UsePortableBlending(false); }
};

INSTANTIATE_TEST_SUITE_P(SpritePaths, FastPath, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "Portable" : "Widest"; });

TEST_P(FastPath, MatchesReference) {
    std::mt19937 rng(20240601);
    constexpr int kStride = 160, kRows = 64;
    int fastDraws = 0;
    for (int round = 0; round < 3000; round++) {
        int texW = 1 << (rng() % 8), texH = 1 << (rng() % 7);
        std::vector<uint32_t> texels = RandomTexels(rng, size_t(texW) * texH);
        Texture tex = {texels.data(), texW, texW, texH};

        std::vector<uint32_t> background(size_t(kStride) * kRows);
        for (uint32_t& p : background) p = rng() | (rng() % 2 ? 0xFF000000u : 0);
        std::vector<uint32_t> fast = background, reference = background;
        std::vector<uint16_t> depthFast(size_t(kStride) * kRows, 0), depthRef = depthFast;

        Target target = {nullptr, kStride, nullptr, kStride, 0, 0, 150, 60};
        if (rng() % 2) {  // a scissor rectangle inside the buffer
            target.clipX0 = int(rng() % 30), target.clipY0 = int(rng() % 20);
            target.clipX1 = target.clipX0 + 1 + int(rng() % 120), target.clipY1 = target.clipY0 + 1 + int(rng() % 40);
        }
        PixelState st = {};
        st.texture = true;
        st.alphaTest = rng() % 2;
        st.alphaFunc = GU_GREATER, st.alphaRef = 0, st.alphaMask = 0xFF;
        st.depthTest = rng() % 2;
        st.depthFunc = GU_GEQUAL, st.depthWrite = true, st.depthKnownZero = true;
        st.blend = rng() % 4 != 0;

        int w = 1 + int(rng() % 160), h = 1 + int(rng() % 70);
        int x = int(rng() % 210) - 50, y = int(rng() % 110) - 40;
        int u = int(rng() % 300), v = int(rng() % 300);
        Sprite s = {u, v, x, y, u + w, v + h, x + w, y + h, 0};
        if (rng() % 3 == 0) s = {s.u1, s.v1, s.x1, s.y1, s.u0, s.v0, s.x0, s.y0, 0};  // corners swapped

        target.color = fast.data(), target.depth = depthFast.data();
        bool took = DrawSpriteFast(target, tex, st, s);
        ASSERT_TRUE(took) << "round " << round;
        fastDraws++;
        target.color = reference.data(), target.depth = depthRef.data();
        DrawSpriteReference(target, tex, st, s);
        ASSERT_EQ(fast, reference) << "round " << round << ": sprite " << w << "x" << h << " at " << x << ","
                                   << y << " texture " << texW << "x" << texH;
        ASSERT_EQ(depthFast, depthRef);
    }
    EXPECT_EQ(fastDraws, 3000);
}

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

// Where the fast path cannot give the reference's result it must decline.
TEST(SpritePaths, FastPathDeclinesOtherStates) {
    std::vector<uint32_t> texels(16 * 16, 0x80FFFFFF), pixels(32 * 32, 0);
    std::vector<uint16_t> depth(32 * 32, 0);
    Texture tex = {texels.data(), 16, 16, 16};
    Target target = {pixels.data(), 32, depth.data(), 32, 0, 0, 32, 32};
    PixelState base = {};
    base.texture = true, base.blend = true;
    Sprite unscaled = {0, 0, 0, 0, 16, 16, 16, 16, 0};

    struct Case {
        const char* name;
        PixelState st;
        Sprite sprite;
    };
    PixelState noKnownDepth = base;
    noKnownDepth.depthTest = true, noKnownDepth.depthFunc = GU_GEQUAL;
    PixelState otherAlphaTest = base;
    otherAlphaTest.alphaTest = true, otherAlphaTest.alphaFunc = GU_GREATER, otherAlphaTest.alphaRef = 0x10,
    otherAlphaTest.alphaMask = 0xFF;
    PixelState noTexture = base;
    noTexture.texture = false;
    PixelState depthNonZero = noKnownDepth;
    depthNonZero.depthKnownZero = true;
    const Case cases[] = {
        {"scaled", base, {0, 0, 0, 0, 16, 16, 32, 32, 0}},
        {"mirrored", base, {16, 0, 0, 0, 0, 16, 16, 16, 0}},
        {"depth buffer not known to be 0", noKnownDepth, unscaled},
        {"depth of the sprite not 0", depthNonZero, {0, 0, 0, 0, 16, 16, 16, 16, 5}},
        {"alpha reference above 0", otherAlphaTest, unscaled},
        {"no texture", noTexture, unscaled},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(DrawSpriteFast(target, tex, c.st, c.sprite)) << c.name;
        EXPECT_TRUE(std::all_of(pixels.begin(), pixels.end(), [](uint32_t p) { return p == 0; })) << c.name;
    }
}

// The reference path: corners in either order cover the same pixels, and each edge
// carries its own texel coordinate.
TEST(SpritePaths, ReferenceCoversHalfOpenRectangle) {
    std::vector<uint32_t> texels(8 * 8);
    for (int i = 0; i < 64; i++) texels[i] = 0xFF000000u | uint32_t(i);
    Texture tex = {texels.data(), 8, 8, 8};
    PixelState st = {};
    st.texture = true;
    // 3 x 2 pixels from texel (1, 2); then the same with the corners given the other way.
    for (bool swapped : {false, true}) {
        std::vector<uint32_t> pixels(10 * 10, 0);
        Target target = {pixels.data(), 10, nullptr, 0, 0, 0, 10, 10};
        Sprite s = {1, 2, 4, 5, 4, 4, 7, 7, 0};
        if (swapped) s = {4, 4, 7, 7, 1, 2, 4, 5, 0};
        DrawSpriteReference(target, tex, st, s);
        for (int y = 0; y < 10; y++) {
            for (int x = 0; x < 10; x++) {
                bool inside = x >= 4 && x < 7 && y >= 5 && y < 7;
                uint32_t expected = inside ? 0xFF000000u | uint32_t((y - 5 + 2) * 8 + (x - 4 + 1)) : 0;
                EXPECT_EQ(pixels[y * 10 + x], expected) << x << "," << y << (swapped ? " swapped" : "");
            }
        }
    }
}

// Scaling maps each pixel's centre: a 2 x 1 texture stretched over 4 pixels gives two
// pixels of each texel; texel coordinates wrap by the texture's size.
TEST(SpritePaths, ReferenceScalesAndWraps) {
    std::vector<uint32_t> texels = {0xFF0000AA, 0xFF0000BB};
    Texture tex = {texels.data(), 2, 2, 1};
    PixelState st = {};
    st.texture = true;
    std::vector<uint32_t> pixels(8, 0);
    Target target = {pixels.data(), 8, nullptr, 0, 0, 0, 8, 1};
    DrawSpriteReference(target, tex, st, {0, 0, 0, 0, 2, 1, 4, 1, 0});
    DrawSpriteReference(target, tex, st, {3, 0, 4, 0, 6, 1, 7, 1, 0});  // u 3..5 wraps to 1, 0, 1
    std::vector<uint32_t> expected = {0xFF0000AA, 0xFF0000AA, 0xFF0000BB, 0xFF0000BB,
                                      0xFF0000BB, 0xFF0000AA, 0xFF0000BB, 0};
    EXPECT_EQ(pixels, expected);
}

// The depth test against a real buffer: GEQUAL with z 0 passes only where the buffer
// holds 0, and a passing fragment writes its z.
TEST(SpritePaths, ReferenceDepthTest) {
    std::vector<uint32_t> texels(4, 0xFF112233);
    Texture tex = {texels.data(), 4, 4, 1};
    std::vector<uint32_t> pixels(4, 0);
    std::vector<uint16_t> depth = {0, 7, 0, 1};
    Target target = {pixels.data(), 4, depth.data(), 4, 0, 0, 4, 1};
    PixelState st = {};
    st.texture = true, st.depthTest = true, st.depthFunc = GU_GEQUAL, st.depthWrite = true;
    DrawSpriteReference(target, tex, st, {0, 0, 0, 0, 4, 1, 4, 1, 0});
    EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF112233, 0, 0xFF112233, 0}));
    DrawSpriteReference(target, tex, st, {0, 0, 0, 0, 4, 1, 4, 1, 3});  // z 3 >= 0 and 1, not 7
    EXPECT_EQ(depth, (std::vector<uint16_t>{3, 7, 3, 3}));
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
