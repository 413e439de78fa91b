// SPDX-License-Identifier: GPL-2.0-or-later
// The audio hardware: channel reservation, blocking output paced by the clock, and the
// mix at channel volumes with saturation, read back from the WAV capture.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "audio_hw.h"
#include "console.h"
#include "process.h"
#include "pspaudio.h"
#include "pspdisplay.h"
#include "pspkernel.h"

namespace {

// From frame `start` on, both sides of s move to zero over at most 220 frames in steps
// of at most a 220th of `from` (the sum the channels fade from, before saturation),
// never away from it, and stay there.
void ExpectFadeTail(const std::vector<int16_t>& s, size_t start, int from) {
    constexpr size_t kFade = 220;
    ASSERT_LT(start * 2 + 1, s.size()) << "the capture ends before the fade";
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side == 0 ? "left" : "right");
        int previous = s[(start - 1) * 2 + side];
        const int step = from / int(kFade) + 2;
        for (size_t f = start; f * 2 + side < s.size(); f++) {
            int v = s[f * 2 + side];
            if (f >= start + kFade) {
                ASSERT_EQ(v, 0) << "still sounding at frame " << f;
                continue;
            }
            ASSERT_LE(std::abs(v), std::abs(previous)) << "louder again at frame " << f;
            ASSERT_LE(std::abs(previous - v), step) << "a jump at frame " << f;
            ASSERT_TRUE(v == 0 || (v > 0) == (previous > 0)) << "crossed zero at frame " << f;
            previous = v;
        }
    }
}

TEST(AudioHardware, ReservesEightChannelsAndRefusesBadRequests) {
    console::RunOnConsole([] {
        for (int i = 0; i < 8; i++) EXPECT_EQ(sceAudioChReserve(-1, 1024, 0), i);
        EXPECT_LT(sceAudioChReserve(-1, 1024, 0), 0) << "all eight are taken";
        EXPECT_EQ(sceAudioChRelease(3), 0);
        EXPECT_LT(sceAudioChRelease(3), 0) << "not reserved any more";
        EXPECT_EQ(sceAudioChReserve(-1, 1024, 0), 3);
        EXPECT_LT(sceAudioChReserve(5, 1024, 0), 0) << "a taken channel";
        for (int i = 0; i < 8; i++) sceAudioChRelease(i);
        EXPECT_LT(sceAudioChReserve(-1, 1000, 0), 0) << "not a multiple of 64";
        EXPECT_LT(sceAudioChReserve(-1, 1024, 7), 0) << "no such format";
        EXPECT_LT(sceAudioChReserve(8, 1024, 0), 0) << "no such channel";
        int16_t block[2048] = {};
        EXPECT_LT(sceAudioOutputPannedBlocking(0, 0x8000, 0x8000, block), 0) << "not reserved";
    });
}

// A channel thread as the audio channel library runs one: ten blocks of one value on
// its own channel, at the volumes given.
struct Feed {
    int16_t left, right;
    int volumeLeft, volumeRight;
    unsigned blanksTaken;
};
Feed gFeeds[4];

int Feeder(SceSize, void* argp) {
    Feed& feed = gFeeds[*static_cast<int*>(argp)];
    int channel = sceAudioChReserve(-1, 1024, 0);
    std::vector<int16_t> block(2048);
    for (int i = 0; i < 1024; i++) {
        block[i * 2] = feed.left;
        block[i * 2 + 1] = feed.right;
    }
    unsigned start = sceDisplayGetVcount();
    for (int n = 0; n < 10; n++) sceAudioOutputPannedBlocking(channel, feed.volumeLeft, feed.volumeRight, block.data());
    feed.blanksTaken = sceDisplayGetVcount() - start;
    return 0;
}

TEST(AudioHardware, MixesChannelsAtTheirVolumesWithSaturationPacedByTheClock) {
    console::Options options;
    options.audioOutPath = testing::TempDir() + "mix.wav";
    gFeeds[0] = {30000, -30000, 0x8000, 0x8000, 0};
    gFeeds[1] = {10000, 10000, 0x8000, 0x4000, 0};  // half volume on the right
    gFeeds[2] = {1000, 1000, 0x4000, 0x4000, 0};    // half volume on both sides
    gFeeds[3] = {12345, -12345, 0, 0, 0};           // sounding, at volume zero
    console::RunOnConsole(
        [&] {
            for (int i = 0; i < 4; i++) {
                SceUID id = sceKernelCreateThread("feeder", Feeder, 18, 0x10000, 0, nullptr);
                sceKernelStartThread(id, sizeof i, &i);
            }
            for (int n = 0; n < 40; n++) sceDisplayWaitVblankStart();
        },
        options);
    // An output returns once the hardware has taken its block: ten blocks of 1024 frames
    // take nine periods after the first (209 ms, 12.5 blanks).
    for (const Feed& feed : gFeeds) {
        EXPECT_GE(feed.blanksTaken, 12u);
        EXPECT_LE(feed.blanksTaken, 13u);
    }

    const support::Wav wav = support::ReadWav(options.audioOutPath);
    EXPECT_GE(wav.fileBytes, 44u);
    EXPECT_EQ(wav.dataBytes, wav.samples.size() * 2);
    const std::vector<int16_t>& s = wav.samples;
    // The run lasted the 30 blanks after the last queue plus the rest: the WAV covers it
    // sample for sample. The ten blocks mix exactly; then the channels, fallen silent,
    // fade to nothing (FadeTail below).
    size_t first = 0;
    while (first + 1 < s.size() && s[first] == 0 && s[first + 1] == 0) first += 2;
    size_t loudFrames = 0;
    for (size_t f = first; f + 1 < s.size() && loudFrames < 10u * 1024u; f += 2) {
        EXPECT_EQ(s[f], 32767) << "30000 + 10000 saturates, at frame " << f / 2;
        EXPECT_EQ(s[f + 1], -30000 + 5000 + 500) << "right: -30000, 10000 and 1000 at half volume";
        loudFrames++;
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_EQ(loudFrames, 10u * 1024u);
    ExpectFadeTail(s, first / 2 + loudFrames, 40500);
}

// A channel that falls silent mid-wave, by running out of blocks or by being released
// while it plays, fades out over 5 ms (220 frames) instead of jumping to zero: each
// frame nearer zero than the one before, the first step no larger than a 220th of the
// way, and silence after.
struct FadeCase {
    const char* name;
    bool release;  // released right after its last block is taken, mid-play
};

int gFadeRelease = 0;

// Blocks of two periods: the hardware mixes a period ahead, so a release as the last
// block starts cuts its second half.
int FadeFeeder(SceSize, void*) {
    int channel = sceAudioChReserve(-1, 2048, 0);
    std::vector<int16_t> block(4096, 20000);
    for (int n = 0; n < 3; n++) sceAudioOutputPannedBlocking(channel, 0x8000, 0x8000, block.data());
    if (gFadeRelease) sceAudioChRelease(channel);  // the last block is still playing
    return 0;
}

class Fade : public testing::TestWithParam<FadeCase> {};

TEST_P(Fade, AChannelFallingSilentFadesOutInsteadOfClicking) {
    console::Options options;
    // Each case its own file: ctest runs the cases as processes side by side.
    options.audioOutPath = testing::TempDir() + "fade-" + GetParam().name + ".wav";
    gFadeRelease = GetParam().release;
    console::RunOnConsole(
        [&] {
            SceUID id = sceKernelCreateThread("feeder", FadeFeeder, 18, 0x10000, 0, nullptr);
            sceKernelStartThread(id, 0, nullptr);
            for (int n = 0; n < 40; n++) sceDisplayWaitVblankStart();
        },
        options);
    const support::Wav wav = support::ReadWav(options.audioOutPath);
    EXPECT_GE(wav.fileBytes, 44u);
    const std::vector<int16_t>& s = wav.samples;
    size_t first = 0;
    while (first + 1 < s.size() && s[first] == 0) first += 2;
    size_t f = first;
    while (f + 1 < s.size() && s[f] == 20000 && s[f + 1] == 20000) f += 2;
    size_t played = (f - first) / 2;
    // Released, the last block is cut after its first period; run dry, all three play whole.
    EXPECT_EQ(played, GetParam().release ? 5u * 1024u : 6u * 1024u);
    ExpectFadeTail(s, f / 2, 20000);
}

INSTANTIATE_TEST_SUITE_P(Ways, Fade, testing::Values(FadeCase{"RunDry", false}, FadeCase{"Released", true}),
                         [](const testing::TestParamInfo<FadeCase>& p) { return std::string(p.param.name); });

}  // namespace

// Where a sound starts on a channel, stretch after stretch as the hardware mixes them
// (1024 pairs each): each sounds over pairs [from, to) (from == to: quiet), with a silent
// pair now and then inside a sound, as at its zero crossings.
struct Sounding {
    int from, to;
};
constexpr Sounding kQuiet{0, 0}, kWhole{0, 1024};

struct OnsetCase {
    const char* name;
    std::vector<Sounding> stretches;
    std::vector<int> expected;  // per stretch: the pair where a sound starts, or -1
};

class Onsets : public testing::TestWithParam<OnsetCase> {};

TEST_P(Onsets, ASoundStartsOnlyAfterSilence) {
    constexpr int kPairs = 1024;
    console::audiohw::Onsets onsets;
    const OnsetCase& c = GetParam();
    ASSERT_EQ(c.stretches.size(), c.expected.size());
    for (size_t i = 0; i < c.stretches.size(); i++) {
        std::vector<int16_t> stretch(kPairs * 2, 0);
        for (int p = c.stretches[i].from; p < c.stretches[i].to; p++)
            stretch[p * 2 + p % 2] = int16_t(p % 3 == 2 ? 0 : 900 - p % 2 * 1800);
        EXPECT_EQ(console::audiohw::SoundStart(onsets, stretch.data(), kPairs), c.expected[i]) << "stretch " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stretches, Onsets,
    testing::Values(
        OnsetCase{"QuietSoundSoundQuietSound", {kQuiet, kWhole, kWhole, kQuiet, kWhole}, {-1, 0, -1, -1, 0}},
        OnsetCase{"FromTheVeryFirstPair", {kWhole}, {0}},
        OnsetCase{"MidStretch", {kQuiet, {700, 1024}, kQuiet, {300, 1024}}, {-1, 700, -1, 300}},
        OnsetCase{"EndsMidStretch", {{100, 200}, {300, 1024}}, {100, 300}},
        // 100 quiet pairs (2 ms) are a pause in a sound, not a new one.
        OnsetCase{"ShortPause", {kWhole, {100, 1024}}, {0, -1}},
        // A silence across two stretches counts whole: 200 + 241 quiet pairs (10 ms).
        OnsetCase{"SilenceAcrossStretches", {{0, 824}, {241, 1024}}, {0, 241}},
        OnsetCase{"SilenceJustTooShort", {{0, 824}, {240, 1024}}, {0, -1}}),
    [](const testing::TestParamInfo<OnsetCase>& c) { return c.param.name; });
