// SPDX-License-Identifier: GPL-2.0-or-later
// Helpers of the effects tests: a headless console whose mixed output is captured to
// a WAV file and read back, small WAV writers, and segment and level finders.
#include "fx_harness.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console.h"
#include "pspkernel.h"
#include "test_files.h"
#include "wav_file.h"

namespace fx {
namespace {

// The folder of this process's files, removed when the tests end.
struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        // The process id in the name gives test processes running at once a folder each, so one
        // cannot delete another's files on exit.
        path = std::filesystem::path(testing::TempDir()) / ("tw_effects_" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        // The overload taking an error code reports a failed removal there instead of throwing; an
        // exception leaving a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

// The top byte is widened before its shift, since a byte of 0x80 or more moved up 24 places does
// not fit a signed int. The bytes 44 AC 00 00 give 0xAC44, which is 44100.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24); }
uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

// Reads the capture: 16-bit stereo 44100 Hz, chunk by chunk.
Mix ReadCapture(const std::string& path) {
    Mix mix;
    const std::vector<uint8_t> b = support::ReadBytes(path);
    EXPECT_GE(b.size(), 12u) << path;
    // The size is tested again because the expectation above only records a failure and goes on;
    // the comparisons need twelve bytes to read.
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0) {
        ADD_FAILURE() << path << " is not a RIFF WAVE file";
        return mix;
    }
    size_t at = 12;
    bool formatSeen = false;
    while (at + 8 <= b.size()) {
        const uint32_t length = Le32(b.data() + at + 4);
        const uint8_t* body = b.data() + at + 8;
        // A chunk may claim more bytes than the file holds, so its length is cut to what is left.
        // The loop condition keeps the subtraction from going below zero.
        const size_t available = std::min<size_t>(length, b.size() - at - 8);
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && available >= 16) {
            EXPECT_EQ(Le16(body + 2), 2) << "channels";
            EXPECT_EQ(Le32(body + 4), 44100u) << "rate";
            EXPECT_EQ(Le16(body + 14), 16) << "bits";
            formatSeen = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            // Four bytes make one frame, left sample then right; an incomplete frame at the end is
            // dropped.
            const size_t frames = available / 4;
            mix.left.resize(frames);
            mix.right.resize(frames);
            for (size_t i = 0; i < frames; i++) {
                mix.left[i] = int16_t(Le16(body + i * 4));
                mix.right[i] = int16_t(Le16(body + i * 4 + 2));
            }
        }
        // RIFF pads a chunk of odd length with one byte that its length does not count: a length
        // of 5 moves on by 8 + 5 + 1 = 14.
        at += 8 + length + (length & 1);
    }
    EXPECT_TRUE(formatSeen) << path;
    return mix;
}

}  // namespace

std::string TempPath(const std::string& name) {
    // Made on the first call and shared by all later ones; as a function static it is destroyed,
    // and the folder with it, at normal exit.
    static TempFolder folder;
    return (folder.path / name).string();
}

Mix RunAndCapture(const std::function<void()>& body) {
    static int runs = 0;
    const std::string path = TempPath("mix" + std::to_string(++runs) + ".wav");
    console::Options options;
    options.headless = true;
    options.audioOutPath = path;
    const int status = console::RunOnConsole(body, options);
    // An expectation, not an assertion: gtest's ASSERT macros return without a value and would not
    // compile here. The capture is read even after a bad status.
    EXPECT_EQ(status, 0);
    Mix mix = ReadCapture(path);
    std::remove(path.c_str());
    return mix;
}

void Wait(double seconds) { sceKernelDelayThread(SceUInt(std::lround(seconds * 1e6))); }

std::string WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string path = TempPath(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    EXPECT_NE(f, nullptr) << path;
    if (f) {
        // An empty vector may have a null data pointer, so the write is skipped; opening the file
        // has already left it there, empty.
        if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    }
    return path;
}

std::string WriteWav(const std::string& name, const std::vector<int16_t>& samples, int channels, int rate) {
    return WriteBytes(name, wavfile::Encode(samples, channels, rate));
}

std::string WriteDcWav(const std::string& name, int16_t value, double seconds) {
    return WriteWav(name, std::vector<int16_t>(size_t(std::lround(seconds * 44100)), value));
}

std::vector<Segment> FindSegments(const Mix& mix) {
    constexpr size_t kBridge = 1024;
    std::vector<Segment> segments;
    for (size_t i = 0; i < mix.Frames(); i++) {
        if (mix.left[i] == 0 && mix.right[i] == 0) continue;
        // The gap is counted from the end of the last segment, one past its last sounding frame.
        // With an end of 100, sound at frame 1123 (gap 1023) extends the segment, while sound at
        // 1124 starts a new one.
        if (!segments.empty() && i - segments.back().end < kBridge)
            segments.back().end = i + 1;
        else
            segments.push_back({i, i + 1});
    }
    return segments;
}

std::vector<Level> Levels(const Mix& mix, size_t begin, size_t end) {
    std::vector<Level> levels;
    // An end past the capture is cut to its length. Only neighbouring equal frames are merged, so
    // a level that comes back later gets a second entry: 0, 0, 5, 0 gives runs of 2, 1 and 1.
    for (size_t i = begin; i < end && i < mix.Frames(); i++) {
        if (!levels.empty() && levels.back().left == mix.left[i] && levels.back().right == mix.right[i])
            levels.back().frames++;
        else
            levels.push_back({mix.left[i], mix.right[i], 1});
    }
    return levels;
}

}  // namespace fx
