// SPDX-License-Identifier: GPL-2.0-or-later
// The console's outputs: the PNG writer, files written whole or not at all, numbered
// screenshots, the WAV's header kept true while the run goes on, and a write error
// ending the run with status 3.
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
#include <fstream>
#include <thread>

#include "capture.h"
#include "console.h"
#include "pspdisplay.h"

namespace {

namespace fs = std::filesystem;

std::string ScratchDir() {
    std::string pattern = testing::TempDir() + "tw_capture_XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return mkdtemp(buffer.data()) ? std::string(buffer.data()) : testing::TempDir();
}

std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A file size limit for this process while it lives (SIGXFSZ ignored, so a write past
// it fails with EFBIG, as one on a full disk fails with ENOSPC).
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        signal(SIGXFSZ, SIG_IGN);
        rlimit limit{bytes, saved_.rlim_max};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

private:
    rlimit saved_{};
};

std::vector<uint32_t> Pattern(int height, int stride) {
    std::vector<uint32_t> pixels(size_t(stride) * height);
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = uint32_t(i * 2654435761u);
    return pixels;
}

// The PNG's pixels as RGBA words; alpha 0xFF throughout (the file has none).
bool DecodePng(const std::vector<uint8_t>& bytes, int* width, int* height, std::vector<uint32_t>* pixels) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return false;
    image.format = PNG_FORMAT_RGBA;
    *width = int(image.width);
    *height = int(image.height);
    pixels->resize(size_t(image.width) * image.height);
    return png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr) != 0;
}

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

// A whole file replaces the old one; a file that cannot be written whole leaves the
// folder as it was: no part of it under its name, no scratch file beside it.
TEST(Capture, WriteWholeWritesAllOrNothing) {
    std::string dir = ScratchDir();
    std::string path = dir + "/picture.png";
    std::ofstream(path) << "old";
    std::vector<uint8_t> bytes(100000, 0x5A);
    std::string error;
    ASSERT_TRUE(console::capture::WriteWhole(path, bytes, &error)) << error;
    EXPECT_EQ(fs::file_size(path), bytes.size());
    EXPECT_EQ(Names(dir), std::vector<std::string>{"picture.png"});

    struct Case {
        const char* name;
        std::string path;
        rlim_t limit;  // RLIM_INFINITY: none
    };
    const Case cases[] = {
        {"past the file size limit", dir + "/big.png", 50000},
        {"into a folder that is not there", dir + "/no/such.png", RLIM_INFINITY},
    };
    for (const Case& c : cases) {
        FileSizeLimit limit(c.limit);
        error.clear();
        EXPECT_FALSE(console::capture::WriteWhole(c.path, bytes, &error)) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    EXPECT_EQ(Names(dir), std::vector<std::string>{"picture.png"});
    EXPECT_EQ(fs::file_size(path), bytes.size());
    fs::remove_all(dir);
}

// Screenshots take the next free number, never a taken one; one that cannot be written
// whole names where it failed and leaves nothing behind.
TEST(Capture, ScreenshotsTakeTheNextFreeNumberOrNothing) {
    std::string dir = ScratchDir();
    std::vector<uint32_t> picture = Pattern(272, 480);
    std::ofstream(dir + "/tumblerwerk-0002.png") << "someone else's";
    std::string error;
    std::vector<std::string> saved;
    for (int i = 0; i < 3; i++) saved.push_back(console::capture::SaveScreenshot(dir, picture.data(), &error));
    EXPECT_EQ(saved, (std::vector<std::string>{dir + "/tumblerwerk-0001.png", dir + "/tumblerwerk-0003.png",
                                               dir + "/tumblerwerk-0004.png"}));
    EXPECT_EQ(fs::file_size(dir + "/tumblerwerk-0002.png"), 14u) << "a taken name is never written over";
    int width = 0, height = 0;
    std::vector<uint32_t> decoded;
    std::ifstream in(saved[1], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_TRUE(DecodePng(bytes, &width, &height, &decoded));
    EXPECT_EQ(decoded[1234], picture[1234] | 0xFF000000u);

    std::vector<std::string> before = Names(dir);
    {
        FileSizeLimit limit(10000);  // a nearly full disk
        error.clear();
        EXPECT_EQ(console::capture::SaveScreenshot(dir, picture.data(), &error), "");
    }
    EXPECT_EQ(error.rfind(dir + "/tumblerwerk-", 0), 0u) << error;
    EXPECT_NE(error.find("File too large"), std::string::npos) << error;
    EXPECT_EQ(Names(dir), before) << "nothing left behind";
    error.clear();
    EXPECT_EQ(console::capture::SaveScreenshot(dir + "/gone", picture.data(), &error), "");
    EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
    fs::remove_all(dir);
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
                std::ifstream in(options.audioOutPath, std::ios::binary);
                std::vector<char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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
