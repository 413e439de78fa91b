// SPDX-License-Identifier: GPL-2.0-or-later
// The audio channel library on a headless console: callbacks and silence, block
// alternation, volumes, start-up failure with too few hardware channels, and the end.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "fx_harness.h"
#include "pspaudio.h"
#include "pspaudiolib.h"
#include "pspkernel.h"

namespace {

using fx::Mix;

// What a test callback fills its blocks with, and what it was handed.
struct Probe {
    // FillConstant writes this pair into every frame, so the tests can tell from the captured mix
    // whose block was playing.
    int16_t left = 0, right = 0;
    int calls = 0;
    // The three lists grow by one entry per call, so index i describes the same call in each of
    // them.
    std::vector<void*> buffers;
    std::vector<unsigned> frameCounts;
    std::vector<void*> userData;
};

// Has the signature of a channel callback and is called by the library while the run goes on.
// pdata must point to a live Probe, which is why the tests declare their probes outside the
// captured run. Samples are interleaved: frame i takes elements 2i and 2i + 1, so 1024 frames fill
// 2048 samples.
void FillConstant(void* buffer, unsigned int frames, void* pdata) {
    Probe* probe = static_cast<Probe*>(pdata);
    probe->calls++;
    probe->buffers.push_back(buffer);
    probe->frameCounts.push_back(frames);
    probe->userData.push_back(pdata);
    int16_t* out = static_cast<int16_t*>(buffer);
    for (unsigned i = 0; i < frames; i++) {
        out[2 * i] = probe->left;
        out[2 * i + 1] = probe->right;
    }
}

// Hardware channels nobody holds, counted by taking them all and giving them back.
int FreeHardwareChannels() {
    std::vector<int> taken;
    for (int c; (c = sceAudioChReserve(PSP_AUDIO_NEXT_CHANNEL, 1024, PSP_AUDIO_FORMAT_STEREO)) >= 0;)
        taken.push_back(c);
    // Released only after the count. Giving each channel back at once would let the next
    // reservation succeed again, and the loop would not end.
    for (int c : taken) sceAudioChRelease(c);
    return int(taken.size());
}

// The mix of a tenth of a second of the probe's blocks on one channel of the started
// library, after `setUp`, with the blocks still queued played out.
Mix PlayProbe(int channel, Probe* probe, const std::function<void()>& setUp = [] {}) {
    return fx::RunAndCapture([&] {
        ASSERT_EQ(pspAudioInit(), 0);
        // Runs after the start but before the callback is installed, so a volume set here holds
        // from the probe's first block.
        setUp();
        pspAudioSetChannelCallback(channel, FillConstant, probe);
        fx::Wait(0.1);
        // Removing the callback first fixes the number of calls. Ending at once could cut off
        // blocks that were counted but not yet heard, and the tests compare calls * 1024 with the
        // frames in the mix.
        pspAudioSetChannelCallback(channel, nullptr, nullptr);
        fx::Wait(0.1);
        pspAudioEnd();
    });
}

// Both sides must match exactly, so silence, a swapped pair or a wrong volume lowers the count.
size_t CountFrames(const Mix& mix, int16_t left, int16_t right) {
    size_t n = 0;
    for (size_t i = 0; i < mix.Frames(); i++) n += (mix.left[i] == left && mix.right[i] == right);
    return n;
}

TEST(AudioLib, RemovedCallbackGivesSilenceFromTheNextBlockWhileTheThreadRuns) {
    Probe first{1000, -1000}, second{2000, -2000}, stray{3000, 3000};
    // The start values differ from what the checks want, so a run that stops early cannot pass for
    // a good one.
    int initResult = -2, callsAtRemoval = -1, callsAfterSilence = -1;
    const Mix mix = fx::RunAndCapture([&] {
        initResult = pspAudioInit();
        // Channel numbers outside 0..3 are ignored.
        pspAudioSetChannelCallback(4, FillConstant, &stray);
        pspAudioSetChannelCallback(-1, FillConstant, &stray);
        pspAudioSetChannelCallback(2, FillConstant, &first);
        fx::Wait(0.2);
        pspAudioSetChannelCallback(2, nullptr, nullptr);
        // Read straight after the removal, with no wait between, so that a later call shows up as
        // a difference from callsAfterSilence.
        callsAtRemoval = first.calls;
        fx::Wait(0.2);
        callsAfterSilence = first.calls;
        pspAudioSetChannelCallback(2, FillConstant, &second);
        fx::Wait(0.2);
        pspAudioEnd();
    });
    ASSERT_EQ(initResult, 0);
    // 0.2 s at 44100 Hz is 8820 frames, about eight and a half blocks, so more than four leaves
    // room for start-up and queueing.
    EXPECT_GT(callsAtRemoval, 4);
    EXPECT_EQ(callsAfterSilence, callsAtRemoval) << "the removed callback was called again";
    EXPECT_GT(second.calls, 4) << "the channel thread stopped when its callback was removed";
    EXPECT_EQ(stray.calls, 0);

    // Every block the first callback filled went out once, and nothing else: the
    // block after its removal was already silence.
    EXPECT_EQ(CountFrames(mix, 1000, -1000), size_t(first.calls) * 1024);
    // Zero also stands for "not seen" in firstSecond. If the second callback never sounds, it
    // stays 0 and the ASSERT_GT below fails before the subtraction could wrap around.
    size_t lastFirst = 0, firstSecond = 0;
    for (size_t i = 0; i < mix.Frames(); i++) {
        if (mix.left[i] == 1000) lastFirst = i;
        if (mix.left[i] == 2000 && !firstSecond) firstSecond = i;
    }
    ASSERT_GT(firstSecond, lastFirst);
    for (size_t i = lastFirst + 1; i < firstSecond; i++) {
        ASSERT_EQ(mix.left[i], 0) << "frame " << i;
        ASSERT_EQ(mix.right[i], 0) << "frame " << i;
    }
    // The gap leaves out both end frames: with lastFirst 10239 and firstSecond 11264 it is 11264 -
    // 10239 - 1 = 1024, exactly one block.
    EXPECT_GE(firstSecond - lastFirst - 1, 1024u) << "less than a block of silence";
}

TEST(AudioLib, CallbackGetsTwoAlternatingBlocksOf1024FramesAndItsData) {
    Probe probe{100, 200};
    const Mix mix = PlayProbe(0, &probe);
    // Three calls are the least that let both buffer comparisons below run.
    ASSERT_GE(probe.calls, 3);
    for (int i = 0; i < probe.calls; i++) {
        EXPECT_EQ(probe.frameCounts[i], 1024u);
        EXPECT_EQ(probe.userData[i], &probe);
        // Together the two comparisons force the order A, B, A, B: call 1 must differ from call 0,
        // and call 2 must come back to call 0's buffer. A single buffer fails the first, a ring of
        // three the second.
        if (i >= 1) {
            EXPECT_NE(probe.buffers[i], probe.buffers[i - 1]) << "call " << i;
        }
        if (i >= 2) {
            EXPECT_EQ(probe.buffers[i], probe.buffers[i - 2]) << "call " << i;
        }
    }
    EXPECT_EQ(CountFrames(mix, 100, 200), size_t(probe.calls) * 1024);
}

// A sample plays at sample * volume / 0x8000, with the volume capped at 0x8000. So 1000 at 0x4000
// gives 500 and at 0x2000 gives 250, while 0x10000 still gives 1000 and not 2000.
struct VolumeCase {
    const char* name;
    int left, right;                  // as set
    int16_t expectLeft, expectRight;  // a block of 1000, 1000 at those volumes
};

class AudioLibVolume : public testing::TestWithParam<VolumeCase> {};

TEST_P(AudioLibVolume, BlocksPlayAtTheChannelVolumeCappedAtFull) {
    const VolumeCase& c = GetParam();
    Probe probe{1000, 1000};
    const Mix mix = PlayProbe(1, &probe, [&] { pspAudioSetVolume(1, c.left, c.right); });
    ASSERT_GT(probe.calls, 0);
    // Each block must match, the first included, so the volume has to be in force before anything
    // is played.
    EXPECT_EQ(CountFrames(mix, c.expectLeft, c.expectRight), size_t(probe.calls) * 1024);
}

INSTANTIATE_TEST_SUITE_P(Table, AudioLibVolume,
                         testing::Values(VolumeCase{"full", 0x8000, 0x8000, 1000, 1000},
                                         VolumeCase{"half_left_right_off", 0x4000, 0, 500, 0},
                                         VolumeCase{"above_full_is_full", 0x10000, 0x2000, 1000, 250}),
                         [](const auto& test) { return std::string(test.param.name); });

struct ShortageCase {
    const char* name;
    // The library needs four channels of its own: with 4 of the 8 taken it starts, with 5 taken
    // only 3 are left and it fails.
    int takenBefore;  // hardware channels held elsewhere when the library starts
    int expectInit;
};

class AudioLibShortage : public testing::TestWithParam<ShortageCase> {};

TEST_P(AudioLibShortage, StartFailsWithTooFewHardwareChannelsAndGivesBackWhatItTook) {
    const ShortageCase& c = GetParam();
    int initResult = -2, freeAfterInit = -1, freeAfterEnd = -1;
    Probe probe{10, 10};
    fx::RunAndCapture([&] {
        std::vector<int> held;
        for (int i = 0; i < c.takenBefore; i++)
            held.push_back(sceAudioChReserve(PSP_AUDIO_NEXT_CHANNEL, 1024, PSP_AUDIO_FORMAT_STEREO));
        initResult = pspAudioInit();
        // Installed even when the start failed, since a thread left running would then call it and
        // raise probe.calls.
        pspAudioSetChannelCallback(0, FillConstant, &probe);
        fx::Wait(0.05);
        freeAfterInit = FreeHardwareChannels();
        // Also called after a failed start, where it must leave the channels in held alone.
        pspAudioEnd();
        freeAfterEnd = FreeHardwareChannels();
        for (int h : held) sceAudioChRelease(h);
    });
    EXPECT_EQ(initResult, c.expectInit);
    // With four_free the counts are 8 - 4 - 4 = 0 after the start and 4 after the end; with
    // three_free they are 3 both times, as a failed start keeps nothing.
    const int library = c.expectInit == 0 ? 4 : 0;
    EXPECT_EQ(freeAfterInit, PSP_AUDIO_CHANNEL_MAX - c.takenBefore - library);
    EXPECT_EQ(freeAfterEnd, PSP_AUDIO_CHANNEL_MAX - c.takenBefore);
    if (c.expectInit == 0) {
        EXPECT_GT(probe.calls, 0);
    } else {
        EXPECT_EQ(probe.calls, 0) << "a channel thread ran although the start failed";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, AudioLibShortage,
                         testing::Values(ShortageCase{"four_free", 4, 0}, ShortageCase{"three_free", 5, -1},
                                         ShortageCase{"none_free", 8, -1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(AudioLib, EndStopsEveryThreadAndALaterStartWorksAgain) {
    Probe before{7, 7}, afterEnd{8, 8}, restarted{9, 9};
    int freeAfterEnd = -1, secondInit = -2;
    fx::RunAndCapture([&] {
        ASSERT_EQ(pspAudioInit(), 0);
        pspAudioSetChannelCallback(3, FillConstant, &before);
        fx::Wait(0.1);
        pspAudioEnd();
        freeAfterEnd = FreeHardwareChannels();
        // No thread is left to call a callback installed now.
        pspAudioSetChannelCallback(3, FillConstant, &afterEnd);
        // Long enough for about eight blocks, so a surviving thread would have called afterEnd.
        fx::Wait(0.2);
        secondInit = pspAudioInit();
        pspAudioSetChannelCallback(3, FillConstant, &restarted);
        fx::Wait(0.1);
        pspAudioEnd();
    });
    EXPECT_GT(before.calls, 0);
    EXPECT_EQ(freeAfterEnd, PSP_AUDIO_CHANNEL_MAX);
    EXPECT_EQ(afterEnd.calls, 0);
    EXPECT_EQ(secondInit, 0);
    EXPECT_GT(restarted.calls, 0);
}

}  // namespace
