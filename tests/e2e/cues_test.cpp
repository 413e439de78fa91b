// SPDX-License-Identifier: GPL-2.0-or-later
// Cues (--cues): the trace says where each sound effect starts. The game's one effect,
// the pick sound, plays when a lift reaches the top, so a whole game to the win has one
// cue for each lift that reached the top, at the blank its sound starts; without the
// option the trace is as it always was.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game_run.h"
#include "lock_scene.h"
#include "test_files.h"

namespace {

constexpr long long kBlanks = 600;

std::string WinScript() { return support::ReadFile(std::string(TW_SOURCE_DIR) + "/examples/win.script"); }

// The blanks of the frames where a lift shows the pick at its highest, each lift once.
std::vector<uint64_t> LiftTops(const e2e::GameRun& run) {
    std::vector<uint64_t> tops;
    bool atTop = false;
    for (const e2e::Frame& frame : run.frames) {
        const e2e::Scene scene = e2e::SceneOf(frame);
        if (!scene.valid) continue;
        const bool top = scene.pickY == scene::kPickHighestY;
        if (top && !atTop) tops.push_back(frame.vblank);
        atTop = top;
    }
    return tops;
}

std::vector<uint64_t> CueBlanks(const e2e::GameRun& run) {
    std::vector<uint64_t> cues;
    for (const std::string& line : run.lines)
        if (line.rfind("cue ", 0) == 0) cues.push_back(std::strtoull(line.c_str() + 4, nullptr, 10));
    return cues;
}

std::vector<std::string> WithoutCues(const std::vector<std::string>& lines) {
    std::vector<std::string> rest;
    for (const std::string& line : lines)
        if (line.rfind("cue ", 0) != 0) rest.push_back(line);
    return rest;
}

TEST(Cues, OneForEveryLiftReachingTheTopWhereItsSoundStarts) {
    const e2e::GameRun cued = e2e::RunGame(WinScript(), kBlanks, "--cues");
    ASSERT_EQ(cued.status, 0) << cued.err;
    const std::vector<uint64_t> tops = LiftTops(cued);
    const std::vector<uint64_t> cues = CueBlanks(cued);
    ASSERT_EQ(tops.size(), 8u) << "the win's lifts that reach the top";
    ASSERT_EQ(cues.size(), tops.size());
    // The sound is played after the top's frame and reaches the mix within two periods
    // (the effects channel holds one block of 1024 pairs ahead of the hardware, which
    // mixes 1024 pairs at a time, 1.4 blanks): at most three blanks after the frame.
    for (size_t i = 0; i < tops.size(); i++) {
        EXPECT_GT(cues[i], tops[i]) << "lift " << i + 1;
        EXPECT_LE(cues[i], tops[i] + 3) << "lift " << i + 1;
    }

    const e2e::GameRun plain = e2e::RunGame(WinScript(), kBlanks);
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_TRUE(CueBlanks(plain).empty());
    EXPECT_EQ(WithoutCues(cued.lines), plain.lines) << "cues add their lines and change nothing else";
}

}  // namespace
