// SPDX-License-Identifier: GPL-2.0-or-later
// The music player's block filling: sample conversion, the carry-over between blocks,
// channels, the control operations and the loop at the end of the tune.
// Plays fixtures from tests/audio/mp3/data through MP3Callback on a headless console.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "mp3_harness.h"
#include "mp3player.h"
#include "mp3player_state.h"
#include "pspdebug.h"

using namespace mp3test;

namespace {

// The count is in pairs, so twice as many samples are copied: 18 blocks of 1024 pairs come to
// 36864 samples. The clamp to the vector's size keeps a short decode from being read past its end;
// the comparison then fails on length instead.
std::vector<int16_t> Prefix(const std::vector<int16_t>& pairs, size_t count) {
    return std::vector<int16_t>(pairs.begin(), pairs.begin() + std::min(pairs.size(), 2 * count));
}

//----------------------------------------------------------------------------------

TEST(MadFixedToSshort, ClipsAtFullScaleAndShiftsInside) {
    struct Case {
        mad_fixed_t in;
        short out;
    };
    // Inside full scale the result is the value shifted right by 13 bits, so 0x2000 gives 1,
    // 0x1FFF gives 0, and negatives round downwards: -1 stays -1 and -0x0FFFE001 gives -32768.
    // From 0x10000000 outwards, which is 1.0 in libmad's fixed point, the result is clipped to
    // 32767 or -32767. The lowest output, -32768, therefore comes only from values just inside
    // full scale, not from the clipped ones.
    const Case cases[] = {
        {0x7FFFFFFF, 32767}, {0x10000000, 32767}, {0x0FFFFFFF, 32767},  {0, 0},
        {-1, -1},            {-0x0FFFFFFF, -32768}, {-0x10000000, -32767}, {mad_fixed_t(-0x7FFFFFFF - 1), -32767},
        {0x2000, 1},         {0x1FFF, 0},          {-0x0FFFE001, -32768}, {-0x0FFFE000, -32767},
    };
    for (const Case& c : cases) EXPECT_EQ(MadFixedToSshort(c.in), c.out) << std::hex << "0x" << c.in;
}

//----------------------------------------------------------------------------------
// The carry-over.

TEST(CarryOver, FramesOf1152SamplesCycleThroughNineBlocks) {
    // A failed ASSERT in the body returns from the lambda only, so control still goes back to
    // OnConsole.
    OnConsole([] {
        Decoded expected = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 1);
        // Eighteen blocks take 18 * 1024 = 18432 pairs, exactly 16 frames of 1152. One more frame
        // is asked for so that the run stays clear of the end of the data.
        ASSERT_GE(expected.frameLengths.size(), 17u);
        LoadAndPlay("tone_stereo_1152.mp3");
        Played played = PlayBlocks(18, false, expected.frameLengths);
        // Each of the first eight blocks decodes one frame and leaves 1152 - 1024 = 128 pairs more
        // than the block before. After the eighth, 1024 pairs wait, so the ninth is filled from
        // them alone, decodes nothing and leaves 0. Two rounds show that the cycle repeats.
        const int counts[9] = {128, 256, 384, 512, 640, 768, 896, 1024, 0};
        for (int b = 0; b < 18; b++) {
            EXPECT_EQ(played.carryAfter[b], counts[b % 9]) << "block " << b;
            EXPECT_EQ(played.framesIn[b], b % 9 == 8 ? 0 : 1) << "block " << b;
        }
        EXPECT_EQ(played.written, Prefix(expected.pairs, 18 * kBlockPairs));
    });
}

// Whole tunes of one frame length, and one whose layers change from frame to frame:
// every pair arrives once and in order, and the carry-over stays within its bound.
struct StreamCase {
    const char* file;
    int carryBound;       // samplesInOutput never exceeds this
    bool exceedsOneBlock; // the tune leaves more than a block's worth waiting at least once
};

// GoogleTest finds this overload through the argument's namespace and names the file in failure
// messages instead of dumping the struct's bytes.
void PrintTo(const StreamCase& c, std::ostream* os) { *os << c.file; }

class WholeStream : public testing::TestWithParam<StreamCase> {};

// A frame is decoded only while the block still lacks pairs, so at least one of its pairs goes out
// at once and at most its length less one is left over: 575 for frames of 576. With frames of 1152
// alone the carry-over moves in steps of 128 and stops at 1024, so it takes a mix of lengths to
// leave more than a block waiting.
TEST_P(WholeStream, DeliversEveryPairInOrder) {
    OnConsole([] {
        const StreamCase& c = GetParam();
        Decoded expected = DecodeLooped(DataPath(c.file), 1);
        ASSERT_FALSE(expected.pairs.empty());
        LoadAndPlay(c.file);
        // The limit of 1000 blocks ends the run even if the end of the data is never reported; the
        // assertion after it tells the two outcomes apart.
        Played played = PlayBlocks(1000, true, expected.frameLengths);
        ASSERT_TRUE(played.reachedEos);
        int most = *std::max_element(played.carryAfter.begin(), played.carryAfter.end());
        EXPECT_LE(most, c.carryBound);
        EXPECT_LE(most, kMP3CarryPairs - 1);
        EXPECT_EQ(most > int(kBlockPairs), c.exceedsOneBlock) << "largest carry-over " << most;
        EXPECT_EQ(played.written, expected.pairs);
        EXPECT_EQ(played.dirtyTails, 0);
        EXPECT_LT(played.writtenIn.back(), int(kBlockPairs)) << "the last block is cut short";
    });
}

INSTANTIATE_TEST_SUITE_P(Mp3, WholeStream,
                         testing::Values(StreamCase{"tone_stereo_576.mp3", 575, false},
                                         StreamCase{"layer1_mono_384.mp3", 383, false},
                                         StreamCase{"mixed_layers.mp3", 1151, true}),
                         [](const testing::TestParamInfo<StreamCase>& param) {
                             std::string name = param.param.file;
                             // GoogleTest allows only letters, digits and underscores in these
                             // names, so the extension is cut off: mixed_layers.mp3 becomes
                             // mixed_layers.
                             return name.substr(0, name.find('.'));
                         });

//----------------------------------------------------------------------------------
// Channels.

TEST(Channels, SingleChannelFramesGiveRightEqualToLeft) {
    struct Case {
        const char* file;
        bool mono;
    };
    const Case cases[] = {{"tone_mono_1152.mp3", true}, {"layer1_mono_384.mp3", true}, {"tone_stereo_1152.mp3", false}};
    for (const Case& c : cases) {
        OnConsole([&] {
            Decoded expected = DecodeLooped(DataPath(c.file), 1);
            LoadAndPlay(c.file);
            Played played = PlayBlocks(4, false, expected.frameLengths);
            ASSERT_EQ(played.written.size(), 8 * kBlockPairs) << c.file;
            size_t sameSides = 0, sounding = 0;
            for (size_t i = 0; i < played.written.size(); i += 2) {
                sameSides += played.written[i] == played.written[i + 1];
                sounding += played.written[i] != 0;
            }
            // Silence would also have equal sides, so over a quarter of the 4096 left samples must
            // be non-zero before the comparison of sides means anything.
            EXPECT_GT(sounding, kBlockPairs) << c.file;
            if (c.mono) {
                EXPECT_EQ(sameSides, 4 * kBlockPairs) << c.file;
            } else {
                // Some stereo pairs may match by chance or in quiet stretches, so fewer than 1024
                // of the 4096 are tolerated.
                EXPECT_LT(sameSides, kBlockPairs) << c.file;
            }
            EXPECT_EQ(played.written, Prefix(expected.pairs, 4 * kBlockPairs)) << c.file;
        });
    }
}

//----------------------------------------------------------------------------------
// Control operations.

TEST(Control, NotPlayingGivesSilenceAndTouchesNothing) {
    OnConsole([] {
        Decoded expected = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 1);
        LoadAndPlay("tone_stereo_1152.mp3");
        PlayBlocks(3, false, expected.frameLengths);  // 384 pairs now wait
        MP3_Stop();
        MP3PlayerState before = MP3_State();
        // The waiting pairs are copied before the silent blocks run, so that the later comparison
        // is against their earlier contents.
        std::vector<int16_t> carry(before.OutputBuffer, before.OutputBuffer + 2 * before.samplesInOutput);
        const unsigned char* next = before.Stream->next_frame;
        for (int b = 0; b < 3; b++) {
            // The buffer starts out non-zero, so the zeros counted below must have been written by
            // the callback.
            std::vector<int16_t> block(2 * kBlockPairs, 0x5A5A);
            MP3Callback(block.data(), kBlockPairs, nullptr);
            EXPECT_EQ(std::count(block.begin(), block.end(), 0), long(block.size())) << "block " << b;
        }
        MP3PlayerState after = MP3_State();
        EXPECT_EQ(after.samplesInOutput, 384);
        EXPECT_EQ(after.FrameCount, before.FrameCount);
        EXPECT_EQ(mad_timer_compare(after.Timer, before.Timer), 0);
        EXPECT_EQ(after.Stream->next_frame, next);
        EXPECT_EQ(std::vector<int16_t>(after.OutputBuffer, after.OutputBuffer + 2 * after.samplesInOutput), carry);
    });
}

TEST(Control, StopThenPlayResumesWhereItStood) {
    OnConsole([] {
        Decoded expected = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 1);
        LoadAndPlay("tone_stereo_1152.mp3");
        Played first = PlayBlocks(3, false, expected.frameLengths);
        EXPECT_EQ(MP3_Stop(), 1);
        PlayBlocks(2, false, expected.frameLengths);  // silent
        EXPECT_EQ(MP3_Play(), 1);
        // Frame lengths are counted from the start of each run, yet the list from the tune's
        // beginning still fits here, because the frames in this stretch are all equally long.
        Played second = PlayBlocks(3, false, expected.frameLengths);
        std::vector<int16_t> both = first.written;
        both.insert(both.end(), second.written.begin(), second.written.end());
        EXPECT_EQ(both, Prefix(expected.pairs, 6 * kBlockPairs));
    });
}

TEST(Control, PlayPauseAndStopResults) {
    OnConsole([] {
        LoadAndPlay("tone_stereo_1152.mp3");
        EXPECT_EQ(MP3_Play(), 0) << "already playing";
        EXPECT_EQ(MP3_State().isPlaying, 1);
        // The first round starts from playing and the second from stopped, so pausing is shown to
        // toggle both ways. Stopping returns 1 even when the player is already stopped.
        for (int playing : {1, 0}) {
            MP3_Pause();
            EXPECT_EQ(MP3_State().isPlaying, 1 - playing);
            MP3_Pause();
            EXPECT_EQ(MP3_State().isPlaying, playing);
            EXPECT_EQ(MP3_Stop(), 1);
            EXPECT_EQ(MP3_State().isPlaying, 0);
            EXPECT_EQ(MP3_Stop(), 1);
        }
    });
}

//----------------------------------------------------------------------------------
// The end of the tune.

TEST(EndOfData, FlagsTheEndAndStartsAgainFromTheFirstByte) {
    OnConsole([] {
        const std::string file = "tone_stereo_1152.mp3";
        Decoded once = DecodeLooped(DataPath(file), 1);
        // The second pass goes through a decoder that still holds state from the first, so its
        // samples are checked against the tail of this two-pass decode and not against a single
        // pass.
        Decoded twice = DecodeLooped(DataPath(file), 2);
        char text[16];
        MP3_Init(1);
        MP3_GetTimeString(text);
        EXPECT_STREQ(text, "00:00:00");
        LoadAndPlay(file);

        Played pass1 = PlayBlocks(1000, true, twice.frameLengths);
        ASSERT_TRUE(pass1.reachedEos);
        EXPECT_EQ(MP3_EndOfStream(), 1);
        EXPECT_EQ(pass1.written, once.pairs) << "the block where the data ends is written up to there";
        EXPECT_EQ(pass1.dirtyTails, 0);
        EXPECT_EQ(MP3_State().samplesInOutput, 0);
        EXPECT_EQ(MP3_State().isPlaying, 1);
        MP3PlayerState atEnd = MP3_State();

        // The next block is the tune's beginning, decoded on from the same decoder.
        Played pass2 = PlayBlocks(1000, true, std::vector<int>(twice.frameLengths.begin() + long(once.frameLengths.size()),
                                                               twice.frameLengths.end()));
        ASSERT_TRUE(pass2.reachedEos);
        EXPECT_EQ(pass2.written, std::vector<int16_t>(twice.pairs.begin() + long(once.pairs.size()), twice.pairs.end()));
        // The restart waits for the block after the one where the data ended, so this block is
        // filled completely from the tune's beginning.
        EXPECT_EQ(pass2.writtenIn.front(), int(kBlockPairs));
        EXPECT_EQ(MP3_EndOfStream(), 1);

        // Timer and FrameCount counted on across the restart.
        MP3PlayerState after = MP3_State();
        EXPECT_EQ(after.FrameCount - atEnd.FrameCount, int(once.frameLengths.size()));
        EXPECT_GT(mad_timer_compare(after.Timer, atEnd.Timer), 0);
        EXPECT_EQ(mad_timer_compare(after.Timer, twice.duration), 0);
        unsigned long seconds = mad_timer_count(twice.duration, MAD_UNITS_SECONDS);
        // Below one second the text would still be 00:00:00, as before playing, and the check of
        // the time string would prove nothing.
        EXPECT_GE(seconds, 1u) << "the fixture should run past a second in two passes";
        char want[32];
        // Minutes wrap at 60 but hours do not wrap: 3675 seconds give 01:01:15.
        std::snprintf(want, sizeof want, "%02lu:%02lu:%02lu", seconds / 3600, seconds / 60 % 60, seconds % 60);
        MP3_GetTimeString(text);
        EXPECT_STREQ(text, want);

        EXPECT_EQ(MP3_Load(DataPath(file).c_str()), 1);
        EXPECT_EQ(MP3_EndOfStream(), 0) << "only a load clears the flag";
    });
}

TEST(FirstFrame, MovesTheTextCursorOnlyOnce) {
    OnConsole([] {
        Decoded expected = DecodeLooped(DataPath("tone_stereo_1152.mp3"), 1);
        pspDebugScreenSetXY(5, 3);
        LoadAndPlay("tone_stereo_1152.mp3");
        PlayBlocks(1, false, expected.frameLengths);
        EXPECT_EQ(pspDebugScreenGetX(), 0);
        EXPECT_EQ(pspDebugScreenGetY(), 29);
        // The cursor is put back to a place other than 0, 29, so a second move would show. The
        // test relies on OnConsole's program-start state, since neither set-up nor load makes the
        // next frame count as the first again.
        pspDebugScreenSetXY(5, 3);
        LoadAndPlay("tone_stereo_1152.mp3");  // another set-up and load change nothing
        PlayBlocks(2, false, expected.frameLengths);
        EXPECT_EQ(pspDebugScreenGetX(), 5);
        EXPECT_EQ(pspDebugScreenGetY(), 3);
    });
}

}  // namespace
