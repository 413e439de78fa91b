// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers shared by the graphics tests: running on a headless console, the outside
// test material, and filling pictures with patterns.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "graphics.h"

namespace gfxtest {

// Runs body on the thread "user_main" of a fresh headless console (video memory 0).
inline void OnConsole(const std::function<void()>& body, const console::Options& options = {}) {
    ASSERT_EQ(console::RunOnConsole(body, options), 0);
}

// The outside test material, or "" when it is not there.
inline std::string TestData(const std::string& sub) {
    std::string dir = std::string(TW_TESTDATA_DIR) + "/" + sub;
    struct stat st;
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) ? dir : "";
}

inline bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Fills the whole buffer of a picture with random pixels.
inline void FillRandom(Image* image, uint32_t seed, bool opaque) {
    std::mt19937 rng(seed);
    size_t count = size_t(image->bufferWidth) * image->bufferHeight;
    for (size_t i = 0; i < count; i++) image->pixels[i] = rng() | (opaque ? 0xFF000000u : 0);
}

// A picture of the given size filled with one colour.
inline Image* SolidImage(int width, int height, Color color) {
    Image* image = createImage(width, height);
    for (int i = 0; i < image->bufferWidth * image->bufferHeight; i++) image->pixels[i] = color;
    return image;
}

// A different, recognisable value for every pixel of a frame buffer: the background
// against which the tests see what a drawing call changed.
inline Color Background(int x, int y) { return 0xFF000000u | uint32_t(y) << 12 | uint32_t(x); }

inline void PaintBackground(Color* buffer) {
    for (int y = 0; y < SCREEN_HEIGHT; y++)
        for (int x = 0; x < PSP_LINE_SIZE; x++) buffer[y * PSP_LINE_SIZE + x] = Background(x, y);
}

}  // namespace gfxtest
