// SPDX-License-Identifier: GPL-2.0-or-later
// The music player against bad and changing input: missing, empty, damaged and
// oversized files, no tune at all, reloading and releasing, and the decoder's output
// against the reference decodings of the outside MPEG vectors.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include "console.h"
#include "mp3_harness.h"
#include "mp3player.h"
#include "mp3player_state.h"
#include "pspdisplay.h"
#include "test_files.h"

using namespace mp3test;

namespace {

// One block through the callback, with what the debug screen printed meanwhile.
std::string BlockPrinting(std::vector<int16_t>& block) {
    block.assign(2 * kBlockPairs, 0x5A5A);
    testing::internal::CaptureStderr();
    MP3Callback(block.data(), kBlockPairs, nullptr);
    return testing::internal::GetCapturedStderr();
}

bool Silent(const std::vector<int16_t>& block) {
    return std::all_of(block.begin(), block.end(), [](int16_t s) { return s == 0; });
}

//----------------------------------------------------------------------------------

TEST(BadInput, MissingFileFailsClearsEosAndKeepsTheTune) {
    OnConsole([] {
        Decoded expected = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 2);
        LoadAndPlay("tone_stereo_1152.mp3");
        Played played = PlayBlocks(1000, true, expected.frameLengths);
        ASSERT_TRUE(played.reachedEos);
        MP3PlayerState before = MP3_State();
        EXPECT_EQ(MP3_Load(DataPath("no_such_tune.mp3").c_str()), 0);
        MP3PlayerState after = MP3_State();
        EXPECT_EQ(after.eos, 0);
        EXPECT_EQ(after.isPlaying, 1);
        EXPECT_EQ(after.ptr, before.ptr);
        EXPECT_EQ(after.size, before.size);
        Played more = PlayBlocks(2, false, std::vector<int>(expected.frameLengths.begin() + after.FrameCount,
                                                            expected.frameLengths.end()));
        EXPECT_EQ(more.writtenIn, (std::vector<int>{int(kBlockPairs), int(kBlockPairs)})) << "the old tune plays on";
    });
}

TEST(BadInput, EmptyFileLoadsAndEveryBlockMeetsTheEnd) {
    OnConsole([] {
        LoadAndPlay("empty.mp3");
        MP3PlayerState loaded = MP3_State();
        EXPECT_EQ(loaded.size, 0);
        ASSERT_NE(loaded.ptr, nullptr);
        for (int i = 0; i < MAD_BUFFER_GUARD; i++) EXPECT_EQ(loaded.ptr[i], 0);
        for (int b = 0; b < 3; b++) {
            ASSERT_EQ(MP3_Load(DataPath("empty.mp3").c_str()), 1);
            ASSERT_EQ(MP3_EndOfStream(), 0);
            MP3_Play();
            std::vector<int16_t> block;
            EXPECT_EQ(BlockPrinting(block), "");
            EXPECT_TRUE(Silent(block));
            EXPECT_EQ(MP3_EndOfStream(), 1) << "block " << b;
            EXPECT_EQ(MP3_State().isPlaying, 1);
            EXPECT_EQ(MP3_State().FrameCount, 0);
        }
    });
}

// What is not a regular file fails at once, like a missing file, with no word: a named
// pipe with no writer (whose open would wait for ever), a folder and a device.
TEST(BadInput, WhatIsNotARegularFileFailsAtOnce) {
    const std::string fifo = testing::TempDir() + "mp3_fifo.mp3";
    std::remove(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    for (const std::string& path : {fifo, testing::TempDir(), std::string("/dev/zero")}) {
        OnConsole([&] {
            MP3_Init(1);
            testing::internal::CaptureStderr();
            EXPECT_EQ(MP3_Load(path.c_str()), 0) << path;
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << path;
            EXPECT_EQ(MP3_State().ptr, nullptr) << path;
        });
    }
    std::remove(fifo.c_str());
}

// With standard input closed, the tune's file gets descriptor 0: a descriptor like any
// other, which loads the tune and is closed again.
TEST(BadInput, ATuneOnDescriptorZeroLoads) {
    int saved = ::dup(0);
    ASSERT_GE(saved, 0);
    ::close(0);
    int loaded = -1;
    bool zeroFreeAfter = false;
    OnConsole([&] {
        MP3_Init(1);
        ASSERT_EQ(::fcntl(0, F_GETFD), -1) << "descriptor 0 is free: the tune's open takes it";
        loaded = MP3_Load(DataPath("tone_stereo_1152.mp3").c_str());
        zeroFreeAfter = ::fcntl(0, F_GETFD) == -1;
    });
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(zeroFreeAfter) << "the descriptor is closed after the load";
}

// A file whose length does not fit the player's 32-bit size is refused before any
// buffer is made for it. The files are sparse: they take no disk space.
TEST(BadInput, OversizedFileIsRefused) {
    for (long long length : {0x80000000LL, 0xFFFFFFFFLL, 0x100000004LL}) {
        std::string path = testing::TempDir() + "mp3_oversized.mp3";
        int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t(length)), 0);
        ::close(fd);
        OnConsole([&] {
            MP3_Init(1);
            testing::internal::CaptureStderr();
            EXPECT_EQ(MP3_Load(path.c_str()), 0) << length;
            EXPECT_NE(testing::internal::GetCapturedStderr().find("Error allocing\n"), std::string::npos);
            EXPECT_EQ(MP3_State().ptr, nullptr);
        });
        std::remove(path.c_str());
    }
}

// Data the decoder cannot take costs the rest of a block; decoding goes on behind it
// and, in the end, every good frame has been played.
TEST(BadInput, DamagedDataIsSkippedAndDecodingGoesOn) {
    struct Case {
        const char* file;
        bool firstBlockSilent;  // the bad data comes before the first frame
    };
    for (const Case& c : {Case{"junk_then_tone.mp3", true}, Case{"damaged_middle.mp3", false}}) {
        OnConsole([&] {
            Decoded expected = DecodeLooped(DataPath(c.file), 1);
            Decoded clean = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 1);
            LoadAndPlay(c.file);
            unsigned int before = sceDisplayGetVcount();
            testing::internal::CaptureStderr();
            Played played = PlayBlocks(1000, true, expected.frameLengths);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.file;
            ASSERT_TRUE(played.reachedEos) << c.file;
            EXPECT_EQ(played.written, expected.pairs) << c.file;
            EXPECT_EQ(played.dirtyTails, 0) << c.file;
            EXPECT_EQ(MP3_State().Status, 0);
            EXPECT_EQ(MP3_State().isPlaying, 1);
            int cut = 0;  // blocks that an error ended early (the last block ends at the data's end)
            for (int b = 0; b + 1 < played.blocks; b++) cut += played.writtenIn[b] < int(kBlockPairs);
            EXPECT_GE(cut, 1) << c.file;
            EXPECT_GE(sceDisplayGetVcount() - before, unsigned(cut)) << "each error waits for a vertical blank";
            EXPECT_EQ(played.writtenIn[0] == 0, c.firstBlockSilent) << c.file;
            EXPECT_GT(expected.frameLengths.size(), clean.frameLengths.size() * 3 / 4) << c.file;
            if (c.firstBlockSilent) {
                EXPECT_EQ(expected.pairs, clean.pairs) << "behind the junk the whole tune plays";
            }
        });
    }
}

// Playing with no tune, never loaded or released, is silent and says nothing: the
// tune's absence was reported when its load failed (libmad would add its own "invalid
// (null) buffer pointer" error for a stream with no data).
TEST(BadInput, PlayingWithNoTuneIsSilentAndSaysNothing) {
    for (bool loadAndRelease : {false, true}) {
        OnConsole([&] {
            MP3_Init(1);
            if (loadAndRelease) {
                ASSERT_EQ(MP3_Load(DataPath("tone_stereo_1152.mp3").c_str()), 1);
                MP3_FreeTune();
                MP3PlayerState released = MP3_State();
                EXPECT_EQ(released.ptr, nullptr);
                EXPECT_EQ(released.size, 0);
                EXPECT_EQ(released.Stream->buffer, nullptr);
            }
            EXPECT_EQ(MP3_Play(), 1);
            for (int i = 0; i < 3; i++) {
                std::vector<int16_t> block;
                EXPECT_EQ(BlockPrinting(block), "");
                EXPECT_TRUE(Silent(block));
            }
            EXPECT_EQ(MP3_State().Status, 0);
            EXPECT_EQ(MP3_State().isPlaying, 1) << "a tune loaded later plays at once";
            EXPECT_EQ(MP3_State().FrameCount, 0);
        });
    }
}

// Releasing waits half a second, unless an unrecoverable error has happened.
TEST(Release, WaitsOnlyWhileNoUnrecoverableErrorHappened) {
    for (bool failed : {false, true}) {
        OnConsole([&] {
            MP3_Init(1);
            if (failed) MP3_MarkUnrecoverableError();
            ASSERT_EQ(MP3_State().Status, failed ? 1 : 0);
            ASSERT_EQ(MP3_Load(DataPath("tone_stereo_1152.mp3").c_str()), 1);
            console::Ticks start = console::Now();
            MP3_FreeTune();
            console::Ticks waited = console::Now() - start;
            if (failed) {
                EXPECT_EQ(waited, 0);
            } else {
                EXPECT_GE(waited, 500000 * console::kTicksPerMicrosecond);
            }
        });
    }
}

//----------------------------------------------------------------------------------
// Reloading.

// A second load, stopped or while playing, releases the first tune and the stream
// starts again in the new one; the pairs already waiting are heard first.
TEST(Reload, SecondLoadRestartsInTheNewTune) {
    for (bool stopFirst : {true, false}) {
        OnConsole([&] {
            const std::string first = DataPath("tone_stereo_1152.mp3");
            const std::string second = DataPath("tone_mono_1152.mp3");
            Decoded expected = DecodeDirect({{first, true, 2}, {second, true, -1}});
            LoadAndPlay("tone_stereo_1152.mp3");
            Played before = PlayBlocks(2, false, expected.frameLengths);  // 256 pairs wait
            if (stopFirst) MP3_Stop();
            const unsigned char* old = MP3_State().ptr;
            ASSERT_EQ(MP3_Load(second.c_str()), 1);
            EXPECT_EQ(MP3_State().isPlaying, 0);
            EXPECT_NE(MP3_State().ptr, old);
            EXPECT_EQ(MP3_State().samplesInOutput, 256);
            ASSERT_EQ(MP3_Play(), 1);
            Played after = PlayBlocks(1000, true,
                                      std::vector<int>(expected.frameLengths.begin() + 2, expected.frameLengths.end()));
            ASSERT_TRUE(after.reachedEos);
            std::vector<int16_t> all = before.written;
            all.insert(all.end(), after.written.begin(), after.written.end());
            EXPECT_EQ(all, expected.pairs);
        });
    }
}

//----------------------------------------------------------------------------------
// The decoded output against the reference decodings (signed 16-bit, the stream's
// own channel count): libmad agrees within one step on the ISO streams. Several
// references run a frame longer or shorter than the decoder: the common start counts.

struct VectorCase {
    const char* file;
    int channels;
};

void PrintTo(const VectorCase& c, std::ostream* os) { *os << c.file; }

class Reference : public testing::TestWithParam<VectorCase> {};

TEST_P(Reference, MatchesTheCommonStart) {
    if (!HaveVectors()) GTEST_SKIP() << "no MP3 vectors at " << VectorPath("");
    const VectorCase& c = GetParam();
    std::string bit = VectorPath(std::string(c.file) + ".bit");
    const std::vector<int16_t> reference = support::ReadSamples(VectorPath(std::string(c.file) + ".pcm"));
    OnConsole([&] {
        Decoded frames = DecodeLooped(bit, 1);
        MP3_Init(1);
        ASSERT_EQ(MP3_Load(bit.c_str()), 1);
        MP3_Play();
        Played played = PlayBlocks(1000, true, frames.frameLengths);
        ASSERT_TRUE(played.reachedEos);
        size_t pairs = std::min(played.written.size() / 2, reference.size() / size_t(c.channels));
        EXPECT_GT(pairs, 10 * kBlockPairs);
        int worst = 0;
        size_t unequalSides = 0;
        for (size_t i = 0; i < pairs; i++) {
            int left = played.written[2 * i], right = played.written[2 * i + 1];
            int refLeft = reference[i * size_t(c.channels)];
            int refRight = c.channels == 2 ? reference[2 * i + 1] : refLeft;
            worst = std::max({worst, std::abs(left - refLeft), std::abs(right - refRight)});
            unequalSides += left != right;
        }
        EXPECT_LE(worst, 1) << c.file;
        if (c.channels == 1) {
            EXPECT_EQ(unequalSides, 0u);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Mp3, Reference,
                         testing::Values(VectorCase{"l1-fl6", 2}, VectorCase{"l2-fl11", 2}, VectorCase{"l2-fl13", 1},
                                         VectorCase{"l3-hecommon", 2}, VectorCase{"M2L3_compl24", 1}),
                         [](const testing::TestParamInfo<VectorCase>& param) {
                             std::string name = param.param.file;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

}  // namespace
