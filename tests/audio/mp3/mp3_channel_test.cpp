// SPDX-License-Identifier: GPL-2.0-or-later
// The music player on its channel: the audio channel library's thread calls the
// callback, the game's loop restarts the tune at its end, and the console's captured
// output holds the tune pair for pair, twice.
#include <gtest/gtest.h>

#include <cstdio>

#include "console.h"
#include "mp3_harness.h"
#include "mp3player.h"
#include "mp3player_state.h"
#include "process.h"
#include "pspaudiolib.h"
#include "pspdebug.h"
#include "pspdisplay.h"

using namespace mp3test;

namespace {

size_t FirstSounding(const std::vector<int16_t>& samples) {
    size_t i = 0;
    while (i < samples.size() && samples[i] == 0) i++;
    return i / 2;  // the pair that holds it
}

TEST(Channel, PlaysAndLoopsThroughTheAudioLibrary) {
    const std::string tune = DataPath("tone_stereo_1152.mp3");
    const std::string wav = testing::TempDir() + "mp3_channel_test.wav";
    Decoded once = DecodeLooped(tune, 1);
    Decoded twice = DecodeLooped(tune, 2);
    console::Options options;
    options.headless = true;
    options.audioOutPath = wav;
    int restarts = 0;
    int status = console::RunOnConsole(
        [&] {
            MP3_ResetState();
            pspDebugScreenInit();
            ASSERT_EQ(pspAudioInit(), 0);
            MP3_Init(1);
            ASSERT_EQ(MP3_Load(tune.c_str()), 1);
            MP3_Play();
            // As the game's loops do: one check a pass, a stop and a play at the end.
            for (int pass = 0; pass < 200; pass++) {
                if (MP3_EndOfStream()) {
                    MP3_Stop();
                    MP3_Play();
                    restarts++;
                }
                sceDisplayWaitVblankStart();
            }
            MP3_End();
            pspAudioEnd();
            MP3_ResetState();
        },
        options);
    EXPECT_EQ(status, 0);
    EXPECT_GT(restarts, 0);

    // The tune starts at a block of the channel; find it by its first sounding pair.
    std::vector<int16_t> out = support::ReadWav(wav).samples;
    size_t tuneStart = FirstSounding(once.pairs), outStart = FirstSounding(out);
    ASSERT_LT(outStart, out.size() / 2) << "the channel stayed silent";
    ASSERT_GE(outStart, tuneStart);
    size_t start = outStart - tuneStart;
    size_t pass1 = once.pairs.size() / 2;
    size_t pass2At = (pass1 + kBlockPairs - 1) / kBlockPairs * kBlockPairs;  // the block after the end
    size_t pass2 = twice.pairs.size() / 2 - pass1;
    ASSERT_GE(out.size() / 2, start + pass2At + pass2) << "the capture is too short for two passes";

    auto pairsAt = [&](const std::vector<int16_t>& v, size_t pair, size_t count) {
        return std::vector<int16_t>(v.begin() + long(2 * pair), v.begin() + long(2 * (pair + count)));
    };
    EXPECT_EQ(pairsAt(out, start, pass1), once.pairs);
    EXPECT_EQ(pairsAt(out, start + pass1, pass2At - pass1), std::vector<int16_t>(2 * (pass2At - pass1), 0));
    EXPECT_EQ(pairsAt(out, start + pass2At, pass2), pairsAt(twice.pairs, pass1, pass2));
    std::remove(wav.c_str());
}

}  // namespace
