// SPDX-License-Identifier: GPL-2.0-or-later
// The sound effects judged on channel 0's mix as the console's hardware plays it:
// default volume and panning, limits, changes while playing, overlapping plays, the
// 33rd play, stop and unload, and the mixer running beside the main thread.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <utility>

#include "effects.h"
#include "fx_harness.h"

namespace {

using fx::Level;
using fx::Mix;
using fx::Segment;

// Turns seconds into frame counts: a 0.2 s sound is 0.2 * 44100 = 8820 frames.
constexpr size_t kRate = 44100;

// A sound found in a capture and the level it held longest.
struct Heard {
    Segment segment{0, 0};
    // Stays all zero when nothing was heard, so a caller can tell silence by a segment length of
    // 0.
    Level steady{0, 0, 0};
};

// Reduces a capture to the one sound it should hold. A second sound is recorded as a failure, but
// the first is still returned, so the caller's own checks run as well.
Heard Only(const Mix& mix) {
    Heard heard;
    const std::vector<Segment> segments = fx::FindSegments(mix);
    EXPECT_LE(segments.size(), 1u);
    if (segments.empty()) return heard;
    heard.segment = segments.front();
    // The longest run wins, so a brief level at the start or end of the sound does not count. Of
    // two equally long runs the earlier is kept.
    for (const Level& l : fx::Levels(mix, heard.segment.begin, heard.segment.end))
        if (l.frames > heard.steady.frames) heard.steady = l;
    return heard;
}

// Runs of one level that last longer than a few frames, in order of time.
std::vector<Level> SteadyLevels(const Mix& mix, const Segment& s) {
    std::vector<Level> steady;
    // 64 frames are about 1.5 ms. Shorter runs are dropped, not merged into their neighbours, so a
    // level broken by a short run appears twice in the result.
    for (const Level& l : fx::Levels(mix, s.begin, s.end))
        if (l.frames > 64) steady.push_back(l);
    return steady;
}

// The fixed 2.0 leaves room for rounding at small levels, where the relative part shrinks to
// nothing. For an expected 4000 and a relative 0.02 the margin is 80 + 2 = 82.
bool Near(double value, double expected, double relative) {
    return std::abs(value - expected) <= relative * std::abs(expected) + 2.0;
}

// Writes each constant sound once and hands out its path afterwards, for example
// dc_8000_0.200000.wav. The returned reference stays valid while more files are added, because a
// std::map does not move its elements.
const std::string& DcFile(int16_t value, double seconds) {
    static std::map<std::pair<int, double>, std::string> files;
    auto key = std::make_pair(int(value), seconds);
    auto it = files.find(key);
    if (it == files.end())
        it = files.emplace(key, fx::WriteDcWav("dc_" + std::to_string(value) + "_" + std::to_string(seconds) + ".wav",
                                               value, seconds)).first;
    return it->second;
}

//----------------------------------------------------------------------------------
// Volume and panning of a play: what the handle stores and what is heard.

struct Setting {
    // The name becomes part of the test's name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    // When false, no setter is called and the volume below is ignored; the handle keeps what
    // WAV_Load gave it. setPan works the same way.
    bool setVolume;
    int volume;
    bool setPan;
    int pan;
    // What the handle must hold after the setters, once values outside 0 to 255 have been limited.
    int storedVolume, storedPan;
};

constexpr double kDcSeconds = 0.2;
constexpr int16_t kDcValue = 8000;

// One play of a 0.2 s constant sound with the given settings.
Heard PlayWith(const Setting& s, int* storedVolume = nullptr, int* storedPan = nullptr) {
    // A failed ASSERT leaves only this lambda, not PlayWith, so Only still judges whatever was
    // captured up to then.
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(DcFile(kDcValue, kDcSeconds).c_str());
        ASSERT_NE(h, nullptr);
        ASSERT_NE(h->sample, nullptr);
        if (s.setVolume) WAV_SetVolume(h, s.volume);
        if (s.setPan) WAV_SetPan(h, s.pan);
        // Read before the play, so the values are those left by loading and the setters alone.
        // They must also be read before WAV_Unload ends the handle's life.
        if (storedVolume) *storedVolume = h->volume;
        if (storedPan) *storedPan = h->panning;
        WAV_Play(h);
        // Twice the sound's length, so the unload below cannot cut the play short.
        fx::Wait(0.4);
        WAV_Unload(h);
        WAV_End();
    });
    return Only(mix);
}

// The same play with the values set outright, once per pair.
const Heard& PlayExplicit(int volume, int pan) {
    // Several table rows compare against the same pair, and each play costs a console run, so
    // results are kept for the life of the process. References into the map stay valid as it
    // grows.
    static std::map<std::pair<int, int>, Heard> heard;
    auto key = std::make_pair(volume, pan);
    auto it = heard.find(key);
    // The last two fields only fill the struct; PlayWith does not read them.
    if (it == heard.end()) it = heard.emplace(key, PlayWith({"explicit", true, volume, true, pan, volume, pan})).first;
    return it->second;
}

class EffectSettings : public testing::TestWithParam<Setting> {};

TEST_P(EffectSettings, StoredLimitedAndHeardAsStored) {
    const Setting& s = GetParam();
    // -1 is outside the stored range, so a run that ended before reading the handle fails the
    // checks below.
    int volume = -1, pan = -1;
    const Heard heard = PlayWith(s, &volume, &pan);
    EXPECT_EQ(volume, s.storedVolume);
    EXPECT_EQ(pan, s.storedPan);

    // Silence has no level to compare, so for these rows the pan is checked only as stored on the
    // handle.
    if (s.storedVolume == 0) {
        EXPECT_EQ(heard.segment.Length(), 0u) << "a play at volume 0 was heard";
        return;
    }
    // The whole sample plays once.
    EXPECT_EQ(heard.segment.Length(), size_t(kDcSeconds * kRate));
    // The steady level is used because it is the one held for most of a constant sound.
    const int l = heard.steady.left, r = heard.steady.right;
    // Only the two ends and the centre have a fixed relation between the channels: 0 is left
    // alone, 255 right alone, 128 both alike.
    if (s.storedPan == 0) {
        EXPECT_GT(l, 0);
        EXPECT_EQ(r, 0) << "full left leaks into the right channel";
    } else if (s.storedPan == 255) {
        EXPECT_EQ(l, 0);
        EXPECT_GT(r, 0);
    } else if (s.storedPan == 128) {
        EXPECT_GT(l, 0);
        EXPECT_TRUE(Near(r, l, 0.02)) << "not centred: " << l << ", " << r;
    }
    // Panning shares one loudness out; the volume scales it.
    const Heard& full = PlayExplicit(255, 128);
    // The sum of both channels is compared, since panning moves loudness from one to the other. At
    // volume 128 the sum must be about 128 / 255, or 0.502, of the full one.
    const double fullSum = full.steady.left + full.steady.right;
    EXPECT_TRUE(Near(l + r, fullSum * s.storedVolume / 255.0, 0.02))
        << "level " << l + r << " at volume " << s.storedVolume << ", full " << fullSum;
    // A value given out of range (or none) plays exactly as the stored one given outright.
    if (!s.setVolume || !s.setPan || s.volume != s.storedVolume || s.pan != s.storedPan) {
        // Compared exactly, without Near: once limited, the two plays have the same inputs and
        // must give the same samples.
        const Heard& same = PlayExplicit(s.storedVolume, s.storedPan);
        EXPECT_EQ(l, same.steady.left);
        EXPECT_EQ(r, same.steady.right);
    }
}

// Fields run name, setVolume, volume, setPan, pan, then the stored volume and pan. A row such as
// volume_300_is_255 gives 300 and expects 255, with the pan left at its default of 128.
INSTANTIATE_TEST_SUITE_P(
    Table, EffectSettings,
    testing::Values(Setting{"new_handle_centred_full", false, 0, false, 0, 255, 128},
                    Setting{"volume_300_is_255", true, 300, false, 0, 255, 128},
                    Setting{"volume_minus5_is_0", true, -5, false, 0, 0, 128},
                    Setting{"volume_half", true, 128, false, 0, 128, 128},
                    Setting{"pan_300_is_255", false, 0, true, 300, 255, 255},
                    Setting{"pan_minus5_is_0", false, 0, true, -5, 255, 0},
                    Setting{"pan_full_left", false, 0, true, 0, 255, 0},
                    Setting{"both_limited", true, 300, true, -5, 255, 0},
                    Setting{"both_limited_other_way", true, -5, true, 300, 0, 255}),
    [](const auto& test) { return std::string(test.param.name); });

//----------------------------------------------------------------------------------
// Plays over time.

TEST(Effects, ChangeWhilePlayingLeavesThatSoundAndAppliesToTheNextPlay) {
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(DcFile(kDcValue, 0.3).c_str());
        WAV_Play(h);
        // The change has to fall inside the 0.3 s sound, well after its start and well before its
        // end.
        fx::Wait(0.05);
        WAV_SetVolume(h, 128);
        WAV_SetPan(h, 0);
        // The second play comes 0.5 s after the first, leaving about 0.2 s of silence so that
        // FindSegments sees two sounds.
        fx::Wait(0.45);
        WAV_Play(h);
        fx::Wait(0.5);
        WAV_Unload(h);
        WAV_End();
    });
    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 2u);
    const std::vector<Level> first = SteadyLevels(mix, segments[0]);
    const std::vector<Level> second = SteadyLevels(mix, segments[1]);
    // A volume or pan change reaching the live voice would split the first sound into two steady
    // levels.
    ASSERT_EQ(first.size(), 1u) << "the playing sound changed";
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(segments[0].Length(), size_t(0.3 * kRate));
    EXPECT_TRUE(Near(first[0].right, first[0].left, 0.02));
    EXPECT_EQ(second[0].right, 0);
    // At pan 0 the left channel carries what both channels shared at the centre, scaled by the new
    // volume. A centred sum of 8000 would become about 4016 on the left.
    EXPECT_TRUE(Near(second[0].left, (first[0].left + first[0].right) * 128.0 / 255.0, 0.02));
}

TEST(Effects, TwoQuickPlaysOverlapAndTheHandleNamesTheSecond) {
    // The start values differ so that the final comparison of handleVoice and secondVoice cannot
    // pass when the lambda stopped early.
    int firstVoice = -1, secondVoice = -1, handleVoice = -2;
    const size_t length = size_t(0.3 * kRate);
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(DcFile(kDcValue, 0.3).c_str());
        WAV_Play(h);
        firstVoice = h->voice;
        fx::Wait(0.1);
        WAV_Play(h);
        secondVoice = h->voice;
        fx::Wait(0.6);
        // Read after both sounds have ended, to show that the handle keeps naming the second
        // play's voice.
        handleVoice = h->voice;
        WAV_Unload(h);
        WAV_End();
    });
    EXPECT_GE(firstVoice, 0);
    EXPECT_GE(secondVoice, 0);
    EXPECT_NE(firstVoice, secondVoice);
    EXPECT_EQ(handleVoice, secondVoice);

    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 1u);
    const std::vector<Level> levels = SteadyLevels(mix, segments[0]);
    ASSERT_EQ(levels.size(), 3u) << "expected one, two, then one sound";
    // The second start came a little after the first: both sounds play whole.
    const size_t offset = segments[0].Length() - length;
    EXPECT_GT(offset, 0u);
    EXPECT_LT(offset, length);
    // With an offset of 4410 the three levels last 4410, 8820 and 4410 frames: the first sound
    // alone, both together, the second alone.
    EXPECT_EQ(levels[0].frames, offset);
    EXPECT_EQ(levels[1].frames, length - offset);
    EXPECT_EQ(levels[2].frames, offset);
    EXPECT_TRUE(Near(levels[1].left, 2.0 * levels[0].left, 0.01));
    EXPECT_EQ(levels[2].left, levels[0].left);
}

TEST(Effects, The33rdPlayCutsTheOldest) {
    constexpr int16_t kQuiet = 500;  // 32 voices of it stay far from clipping
    std::vector<int> voices;
    const size_t length = kRate;  // 1 s
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(DcFile(kQuiet, 1.0).c_str());
        WAV_Play(h);
        voices.push_back(h->voice);
        fx::Wait(0.1);
        // No wait between these plays, so they start together. A spread of more than 64 frames
        // would add another steady level and break the count below.
        for (int i = 0; i < 32; i++) {
            WAV_Play(h);
            voices.push_back(h->voice);
        }
        fx::Wait(1.5);
        WAV_Unload(h);
        WAV_End();
    });
    ASSERT_EQ(voices.size(), 33u);
    EXPECT_EQ(voices[32], voices[0]) << "the 33rd play did not take the oldest voice";
    // The plays in between must take other voices, or the first sound would have been cut before
    // the 33rd play.
    for (int i = 1; i < 32; i++) EXPECT_NE(voices[i], voices[0]);

    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 1u);
    const std::vector<Level> levels = SteadyLevels(mix, segments[0]);
    // One sound, then the 32 later ones until they end together: the first one's end
    // brings no step down, since it was cut.
    ASSERT_EQ(levels.size(), 2u);
    const size_t offset = segments[0].Length() - length;
    EXPECT_EQ(levels[0].frames, offset);
    EXPECT_EQ(levels[1].frames, length);
    // 32 and not 33: had the first sound gone on beside the later ones, the sum would be 33 times
    // the single level.
    EXPECT_TRUE(Near(levels[1].left, 32.0 * levels[0].left, 0.01))
        << levels[1].left << " is not 32 sounds of " << levels[0].left;
}

// A way to silence a handle, run through the same test body.
struct Silencer {
    const char* name;
    void (*act)(SoundEffect*);
};

class EffectSilencing : public testing::TestWithParam<Silencer> {};

TEST_P(EffectSilencing, APlayingSoundFallsSilent) {
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* h = WAV_Load(DcFile(kDcValue, 1.0).c_str());
        WAV_Play(h);
        fx::Wait(0.2);
        GetParam().act(h);
        fx::Wait(0.5);
        // WAV_Unload has already ended the handle when it was the act itself, so it must not be
        // called on it twice.
        if (GetParam().act != WAV_Unload) WAV_Unload(h);
        WAV_End();
    });
    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 1u);
    // Heard for the 0.2 s before, give or take the blocks already mixed.
    EXPECT_GT(segments[0].Length(), size_t(0.1 * kRate));
    // A sound that was not silenced would go on for at least the 0.5 s wait, far past this bound
    // of 13230 frames.
    EXPECT_LT(segments[0].Length(), size_t(0.3 * kRate));
}

INSTANTIATE_TEST_SUITE_P(Table, EffectSilencing,
                         testing::Values(Silencer{"stop", WAV_Stop}, Silencer{"unload", WAV_Unload}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(Effects, AnUnloadedSoundsVoiceDoesNotPlayTheNextLoadedSample) {
    constexpr int16_t kOther = 3000;
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* a = WAV_Load(DcFile(kDcValue, 1.0).c_str());
        WAV_Play(a);
        fx::Wait(0.1);
        WAV_Unload(a);
        // Loading straight after the unload gives a voice still tied to the old sample the chance
        // to sound with the new data. The different value, 3000 against 8000, would then show as a
        // second level.
        SoundEffect* b = WAV_Load(DcFile(kOther, 1.0).c_str());  // not played
        fx::Wait(0.5);
        WAV_Unload(b);
        WAV_End();
    });
    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 1u);
    // The unload comes at 0.1 s; the bound of 0.2 s leaves room for blocks already mixed.
    EXPECT_LT(segments[0].Length(), size_t(0.2 * kRate));
    const std::vector<Level> levels = SteadyLevels(mix, segments[0]);
    ASSERT_EQ(levels.size(), 1u) << "another sound was heard";
}

TEST(Effects, StopLeavesAnotherSoundThatTookTheVoice) {
    constexpr int16_t kQuiet = 500;
    // Different start values, so that the voice comparison fails if the plays never ran.
    int aVoice = -1, lastBVoice = -2;
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* a = WAV_Load(DcFile(kDcValue, 0.05).c_str());
        SoundEffect* b = WAV_Load(DcFile(kQuiet, 1.0).c_str());
        WAV_Play(a);
        aVoice = a->voice;
        // Lets the 0.05 s sound end, with enough silence after it to form a segment of its own.
        fx::Wait(0.2);
        for (int i = 0; i < 32; i++) WAV_Play(b);  // the last takes a's voice
        lastBVoice = b->voice;
        fx::Wait(0.2);
        // The handle of a still holds the voice number that b now uses, so stopping by number
        // alone would cut one of b's sounds.
        WAV_Stop(a);
        fx::Wait(1.2);
        WAV_Unload(a);
        WAV_Unload(b);
        WAV_End();
    });
    EXPECT_EQ(lastBVoice, aVoice);
    const std::vector<Segment> segments = fx::FindSegments(mix);
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].Length(), kRate) << "b's sounds did not all play to their end";
    // The length above cannot show this: with one of 32 sounds stopped the other 31 still reach
    // the end, but the level drops and a second steady level appears.
    EXPECT_EQ(SteadyLevels(mix, segments[1]).size(), 1u) << "one of b's sounds was stopped";
}

TEST(Effects, NothingToPlayStaysSilent) {
    // -2 marks a value that was never read, apart from the -1 a handle holds when it has no voice.
    int neverPlayedVoice = -2, missingVoice = -2;
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        SoundEffect* neverPlayed = WAV_Load(DcFile(kDcValue, 0.1).c_str());
        // The voice of this handle is read below, so the test relies on WAV_Load returning a
        // handle, with no sample, even for a file that does not exist.
        SoundEffect* missing = WAV_Load(fx::TempPath("no-such-file.wav").c_str());
        WAV_Play(nullptr);
        WAV_Stop(nullptr);
        WAV_Unload(nullptr);
        WAV_SetVolume(nullptr, 10);
        WAV_SetPan(nullptr, 10);
        WAV_Stop(neverPlayed);
        WAV_Play(missing);
        WAV_Stop(missing);
        fx::Wait(0.3);
        neverPlayedVoice = neverPlayed->voice;
        missingVoice = missing->voice;
        WAV_Unload(neverPlayed);
        WAV_Unload(missing);
        WAV_End();
    });
    EXPECT_EQ(neverPlayedVoice, -1);
    EXPECT_EQ(missingVoice, -1);
    EXPECT_TRUE(fx::FindSegments(mix).empty());
    // Without this, an empty capture would pass the silence check above.
    EXPECT_GT(mix.Frames(), size_t(0.2 * kRate)) << "the console captured nothing";
}

// The mixer on its channel thread and the main thread's plays and unloads share
// MikMod's voices with no lock; the one-processor kernel must keep them apart.
TEST(Effects, MixerRunsWhileTheMainThreadPlaysAndUnloads) {
    int loaded = 0;
    const Mix mix = fx::RunAndCapture([&] {
        WAV_Init();
        for (int i = 0; i < 150; i++) {
            // Five levels from 200 to 600 and three lengths from 0.05 to 0.15 s give 15 different
            // files, reused over the 150 passes.
            SoundEffect* h = WAV_Load(DcFile(int16_t(200 + (i % 5) * 100), 0.05 + (i % 3) * 0.05).c_str());
            loaded += h->sample != nullptr;
            WAV_SetPan(h, (i * 37) % 256);
            WAV_Play(h);
            if (i % 4 == 0) WAV_Play(h);
            // Waits of 1 to 9 ms are shorter than the shortest sound, 50 ms, so the stop or unload
            // comes while the sound should still be playing, at shifting points of the mixer's
            // work.
            fx::Wait(0.001 * (1 + i % 9));
            if (i % 6 == 0) WAV_Stop(h);
            WAV_Unload(h);
        }
        WAV_End();
    });
    // The exact mix depends on timing, so only the loads and the presence of sound are checked;
    // the main proof is that the run gets through to its end.
    EXPECT_EQ(loaded, 150);
    EXPECT_FALSE(fx::FindSegments(mix).empty());
}

}  // namespace
