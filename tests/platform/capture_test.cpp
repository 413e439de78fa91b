// SPDX-License-Identifier: GPL-2.0-or-later
// The console's outputs: the PNG writer, the WAV's header kept true while the run goes
// on, and a write error ending the run with status 3.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <thread>

#include "capture.h"
#include "console.h"
#include "pspdisplay.h"
#include "scratch.h"
#include "test_files.h"

namespace {

namespace fs = std::filesystem;
using namespace support;

struct PngCase {
    int width, height, stride;
};

class EncodePng : public testing::TestWithParam<PngCase> {};

TEST_P(EncodePng, KeepsEveryPixelWithoutAlpha) {
    const PngCase c = GetParam();
    std::vector<uint32_t> pixels = Pattern(c.height, c.stride);
    std::vector<uint8_t> png;
    std::string error;
    ASSERT_TRUE(console::capture::EncodePng(pixels.data(), c.width, c.height, c.stride, &png, &error)) << error;
    int width = 0, height = 0;
    std::vector<uint32_t> decoded;
    ASSERT_TRUE(DecodePng(png, &width, &height, &decoded));
    ASSERT_EQ(width, c.width);
    ASSERT_EQ(height, c.height);
    for (int y = 0; y < c.height; y++)
        for (int x = 0; x < c.width; x++)
            ASSERT_EQ(decoded[size_t(y) * c.width + x], pixels[size_t(y) * c.stride + x] | 0xFF000000u) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Capture, EncodePng,
                         testing::Values(PngCase{1, 1, 1}, PngCase{3, 7, 5}, PngCase{480, 272, 512}));

TEST(Capture, EncodePngRefusesNoPicture) {
    uint32_t pixel = 0;
    std::vector<uint8_t> png;
    std::string error;
    EXPECT_FALSE(console::capture::EncodePng(&pixel, 0, 1, 1, &png, &error));
    EXPECT_FALSE(error.empty());
}

// While the run goes on, the WAV's header says how much sound the file holds, a second
// at a time: a run killed at any moment leaves a readable file.
TEST(Capture, TheWavHeaderIsTrueWhileTheRunGoesOn) {
    std::string dir = ScratchDir();
    console::Options options;
    options.audioOutPath = dir + "/mix.wav";
    bool sawTrueHeader = false;
    uint32_t claimed = 0;
    console::RunOnConsole(
        [&] {
            for (int i = 0; i < 150; i++) sceDisplayWaitVblankStart();  // 2.5 s of sound
            // The writer runs beside the console: give it the time to catch up (the
            // console's clock stands still meanwhile).
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!sawTrueHeader && std::chrono::steady_clock::now() < end) {
                std::vector<uint8_t> b = ReadBytes(options.audioOutPath);
                if (b.size() >= 44) {
                    std::memcpy(&claimed, b.data() + 40, 4);
                    sawTrueHeader = claimed >= 2u * 44100 * 4 && claimed + 44 == b.size();
                }
                if (!sawTrueHeader) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        },
        options);
    EXPECT_TRUE(sawTrueHeader) << "the header claimed " << claimed << " bytes";
    EXPECT_EQ(claimed % 4, 0u) << "whole stereo frames";
    fs::remove_all(dir);
}

// A write error ends the run at the next vertical blank with status 3, after one line
// naming the file.
TEST(Capture, AWriteErrorEndsTheRunWithStatusThree) {
    console::Options options;
    options.tracePath = "/dev/full";
    bool wentOn = false;
    testing::internal::CaptureStderr();
    int status = console::RunOnConsole(
        [&] {
            for (int i = 0; i < 600; i++) sceDisplayWaitVblankStart();  // the trace's first second goes out
            // The writer runs beside the console: give it the time to meet the error.
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (!console::capture::Failed() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            for (int i = 0; i < 2; i++) sceDisplayWaitVblankStart();
            wentOn = true;
        },
        options);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(status, 3);
    EXPECT_FALSE(wentOn) << "the run ended at the next vertical blank";
    EXPECT_EQ(err, "trace: cannot write /dev/full: No space left on device\n");
}

}  // namespace
