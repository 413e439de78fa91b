// SPDX-License-Identifier: GPL-2.0-or-later
// Game speed (--speed): at every slower speed the game is the same, blank for blank:
// the same trace and the same frames as at full speed, while its sound keeps real
// time, so the same blanks hold that much more of it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game_run.h"
#include "test_files.h"

namespace {

// The demo game's first moves: START, a pin lifted and set, one missed.
const char kScript[] =
    "30 START\n31 -\n60 UP\n61 -\n75 CROSS\n76 -\n100 RIGHT\n101 -\n110 UP\n111 -\n113 CROSS\n114 -\n";
constexpr long long kBlanks = 240;

struct Outputs {
    e2e::GameRun run;
    std::vector<std::vector<uint8_t>> frames;
    long long wavBytes = 0;
};

Outputs Play(int speed) {
    const std::string dir = support::ScratchDir();
    Outputs out;
    out.run = e2e::RunGame(kScript, kBlanks,
                           "--speed " + std::to_string(speed) + " --frames " + dir + "/frames --audio-out " + dir +
                               "/sound.wav");
    for (const std::string& name : support::FilesIn(dir + "/frames"))
        out.frames.push_back(support::ReadBytes(dir + "/frames/" + name));
    out.wavBytes = support::FileSize(dir + "/sound.wav");
    std::filesystem::remove_all(dir);
    return out;
}

class Speed : public testing::TestWithParam<int> {};

TEST_P(Speed, DrawsTheSameFramesAtTheSameBlanksAndKeepsTheSoundsTime) {
    static const Outputs full = Play(100);
    ASSERT_EQ(full.run.status, 0) << full.run.err;
    ASSERT_EQ(full.frames.size(), size_t(kBlanks));
    const int speed = GetParam();
    const Outputs slow = Play(speed);
    ASSERT_EQ(slow.run.status, 0) << slow.run.err;
    EXPECT_EQ(slow.run.lines, full.run.lines) << "the trace, blank for blank";
    ASSERT_EQ(slow.frames.size(), full.frames.size());
    for (size_t i = 0; i < full.frames.size(); i++) EXPECT_EQ(slow.frames[i], full.frames[i]) << "frame " << i + 1;
    // The same blanks last 100/speed times as long, and the sound with them (to within
    // a period of 1024 pairs, 4096 bytes, either side).
    const double expected = double(full.wavBytes - 44) * 100 / speed;
    EXPECT_NEAR(double(slow.wavBytes - 44), expected, 2 * 4096.0);
}

INSTANTIATE_TEST_SUITE_P(Slower, Speed, testing::Values(75, 50, 25),
                         [](const testing::TestParamInfo<int>& info) { return "At" + std::to_string(info.param); });

}  // namespace
