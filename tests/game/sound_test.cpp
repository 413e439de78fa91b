// SPDX-License-Identifier: GPL-2.0-or-later
// The game's sound end to end, judged on the console's captured audio output: the tune
// from start-up on, compared with an independent decoder and looping without holes; the
// pick click at the top of each full lift; silence once the lock is open.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game_run.h"
#include "player.h"
#include "process.h"
#include "test_files.h"

namespace e2e {
using namespace support;
namespace {

constexpr double kFramesPerVblank = 44100.0 * 1001.0 / 60000.0;

// Signal-to-noise ratio in dB of `got` against `want` over `frames` stereo frames.
double Snr(const int16_t* got, const int16_t* want, size_t frames) {
    double signal = 0, noise = 0;
    for (size_t i = 0; i < frames * 2; i++) {
        signal += double(want[i]) * want[i];
        double d = double(got[i]) - want[i];
        noise += d * d;
    }
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

// The offset (in frames) at which `pattern` (frames long) best matches in `in`.
size_t FindOffset(const std::vector<int16_t>& in, const int16_t* pattern, size_t frames, size_t limit) {
    size_t best = 0;
    double bestError = 1e300;
    for (size_t o = 0; o + frames <= in.size() / 2 && o < limit; o++) {
        double e = 0;
        for (size_t i = 0; i < frames * 2 && e < bestError; i += 2) {
            double d = double(in[o * 2 + i]) - pattern[i];
            e += d * d;
        }
        if (e < bestError) {
            bestError = e;
            best = o;
        }
    }
    return best;
}

std::string TempPath(const std::string& name) { return testing::TempDir() + "tw-sound-" + name; }

TEST(Sound, TheTunePlaysFromStartUpAndLoopsWithoutHoles) {
    std::string bgm = Executable().substr(0, Executable().rfind('/')) + "/bgm.mp3";
    std::string reference = TempPath("reference.raw");
    if (Shell("command -v mpg123 >/dev/null") != 0) GTEST_SKIP() << "mpg123 is not installed";
    ASSERT_EQ(Shell("mpg123 -q -s '" + bgm + "' > '" + reference + "'"), 0);
    std::vector<int16_t> ref = ReadSamples(reference);
    ASSERT_GT(ref.size(), 44100u * 2 * 10);
    // The player gives libmad the file's bytes and nothing after them, so the last MPEG
    // frame is never decoded: one pass of the tune is one frame shorter than mpg123's.
    size_t pass = ref.size() / 2 - 1152;

    std::string wav = TempPath("music.wav");
    long long blanks = (long long)((pass + 5 * 44100) / kFramesPerVblank);
    GameRun run = RunGame("0 -\n", blanks, "--audio-out '" + wav + "'");
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<int16_t> got = ReadWav(wav).samples;
    EXPECT_EQ(got.size() / 2, size_t(blanks * kFramesPerVblank)) << "the capture covers the run, frame for frame";

    const size_t probe = 44100, window = 512;  // a second into the tune
    size_t offset = FindOffset(got, ref.data() + probe * 2, window, 3 * 44100) - probe;
    EXPECT_LT(offset, 44100u / 4) << "the music starts at start-up";
    EXPECT_GT(Snr(got.data() + offset * 2, ref.data(), 20 * 44100), 40.0) << "the first 20 seconds";
    // The block in which the data runs out is written only up to the tune's end and
    // the tune starts again with the next block: a pass lasts at most one block more.
    size_t again = offset + pass;
    ASSERT_LT(again + 3 * 44100, got.size() / 2);
    size_t second = again + FindOffset(std::vector<int16_t>(got.begin() + long(again * 2), got.end()),
                                       ref.data() + probe * 2, window, 2048 + probe) - probe;
    EXPECT_LE(second - again, 1024u) << "the loop adds at most one block";
    EXPECT_GT(Snr(got.data() + second * 2, ref.data(), 2 * 44100), 40.0) << "the tune starts again after its end";
    // No block of silence anywhere else once the music is going (stop and play on every
    // pass after the end must not cut holes into it).
    for (size_t block = offset / 1024 + 1; (block + 1) * 1024 <= got.size() / 2; block++) {
        bool silent = true;
        for (size_t i = block * 2048; i < (block + 1) * 2048 && silent; i++) silent = got[i] == 0;
        bool atLoop = block * 1024 + 1024 > again && block * 1024 < second;
        EXPECT_TRUE(!silent || atLoop) << "a hole in the music at frame " << block * 1024;
    }
    std::remove(reference.c_str());
    std::remove(wav.c_str());
}

// Where the pick click starts: WAV_Play at the top of the lift is mixed into the next
// block of channel 0, which the hardware takes at the following period.
TEST(Sound, PickClickAtTheTopOfEveryFullLiftAndNoneUnderASetPin) {
    std::string assets = CopyOfAssets("no-music", {"bgm.mp3"});  // the click alone
    std::string wav = TempPath("click.wav");
    Player player(true, "--audio-out '" + wav + "'", assets);
    uint64_t lifted = player.Press("UP");
    GameRun run = player.Replay(200);
    ASSERT_EQ(run.status, 0) << run.err;
    size_t first = 0;
    while (run.frames[first].vblank < lifted) first++;
    uint64_t top = run.frames[first + 7].vblank + 1;  // the blank that ends the 8th lift frame
    std::vector<int16_t> got = ReadWav(wav).samples;
    size_t start = 0;
    while (start < got.size() / 2 && got[start * 2] == 0 && got[start * 2 + 1] == 0) start++;
    ASSERT_LT(start, got.size() / 2) << "the click is heard";
    size_t playedInPeriod = size_t(double(top) * kFramesPerVblank) / 1024;
    EXPECT_EQ(start, (playedInPeriod + 2) * 1024) << "heard from the period after the next";
    EXPECT_GT(double(start) / kFramesPerVblank, double(top)) << "not before the top of the lift";

    // Set pin 1 (press as it shows 14), let the click ring out, then lift under it.
    Player setter(true, "--audio-out '" + wav + "'", assets);
    uint64_t up = setter.Press("UP");
    GameRun probe = setter.Replay(150);
    first = 0;
    while (probe.frames[first].vblank < up) first++;
    for (const Read& r : probe.reads)
        if (r.framesBefore == first + 8 + 12) setter.Hold(r.vblank, "CROSS", 1);  // 38 - 12 * 2 = 14
    uint64_t refused = setter.Press("UP");
    run = setter.Replay(100);
    EXPECT_EQ(SceneOf(run.frames.back()).pin[1], 10) << "pin 1 is set";
    got = ReadWav(wav).samples;
    size_t from = size_t(double(refused) * kFramesPerVblank);
    for (size_t i = from * 2; i < got.size(); i++) ASSERT_EQ(got[i], 0) << "a sound after the refused lift";
    Shell("rm -rf '" + assets + "'");
    std::remove(wav.c_str());
}

TEST(Sound, TheMusicStopsWhenTheLockOpens) {
    std::string script = WinScript();
    ASSERT_FALSE(script.empty()) << "examples/win.script is read";
    std::string wav = TempPath("win.wav");
    GameRun run = RunGame(script, 700, "--audio-out '" + wav + "'");
    ASSERT_EQ(run.status, 0);
    std::vector<int16_t> got = ReadWav(wav).samples;
    size_t won = size_t(double(run.frames.back().vblank) * kFramesPerVblank);
    size_t quietFrom = won + 44100 / 2;  // the last click has rung out by then
    ASSERT_LT(quietFrom * 2, got.size());
    size_t loud = 0;
    for (size_t i = quietFrom * 2; i < got.size(); i++) loud += got[i] != 0;
    EXPECT_EQ(loud, 0u);
    loud = 0;
    for (size_t i = (won - 44100) * 2; i < won * 2; i++) loud += got[i] != 0;
    EXPECT_GT(loud, 44100u) << "the music played until then";
    std::remove(wav.c_str());
}

}  // namespace
}  // namespace e2e
