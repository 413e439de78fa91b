// SPDX-License-Identifier: GPL-2.0-or-later
// Pictures in memory: the power-of-two rounding and creating pictures.
#include <gtest/gtest.h>

#include <cstdint>

#include "graphics.h"
#include "graphics_internal.h"

namespace {

TEST(GetNextPower2, RoundsUpToAPowerOfTwo) {
    struct Case {
        int value, expected;
    };
    // Powers of two stay as they are, and 0 gives 1. Above 1 << 30 the next power would be 2^31,
    // which an int cannot hold, so the result is 0, as it is for negative values.
    const Case cases[] = {
        {0, 1},     {1, 1},     {2, 2},     {3, 4},       {5, 8},       {255, 256},         {256, 256},
        {257, 512}, {272, 512}, {480, 512}, {512, 512},   {513, 1024},  {1 << 30, 1 << 30},
        {-1, 0},    {-512, 0},  {(1 << 30) + 1, 0},      {INT32_MAX, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(getNextPower2(c.value), c.expected) << c.value;
}

TEST(CreateImage, SizesAndZeroFill) {
    struct Case {
        int width, height, bufferWidth, bufferHeight;
    };
    // Width and height are rounded separately, so 3 x 300 gets a 4 x 512 buffer. An empty picture
    // is valid and still owns one pixel.
    const Case cases[] = {{480, 272, 512, 512}, {0, 0, 1, 1}, {1, 1, 1, 1}, {3, 300, 4, 512}, {513, 2, 1024, 2}};
    for (const Case& c : cases) {
        Image* image = createImage(c.width, c.height);
        ASSERT_NE(image, nullptr) << c.width << "x" << c.height;
        EXPECT_EQ(image->width, c.width);
        EXPECT_EQ(image->height, c.height);
        EXPECT_EQ(image->bufferWidth, c.bufferWidth);
        EXPECT_EQ(image->bufferHeight, c.bufferHeight);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image->pixels) % 16, 0u);
        // Counting first gives one failure per picture instead of one per pixel.
        int nonZero = 0;
        for (int i = 0; i < c.bufferWidth * c.bufferHeight; i++) nonZero += image->pixels[i] != 0;
        EXPECT_EQ(nonZero, 0);
        freeImage(image);
    }
}

TEST(CreateImage, RefusesSizesWithoutABuffer) {
    // In each pair at least one side has no power of two to round to (getNextPower2 gives 0), and
    // one such side is enough for null.
    const int sizes[][2] = {{-1, 10}, {10, -1}, {-480, -272}, {(1 << 30) + 1, 1}, {1, INT32_MAX}};
    for (const auto& s : sizes) EXPECT_EQ(createImage(s[0], s[1]), nullptr) << s[0] << "x" << s[1];
}

}  // namespace
