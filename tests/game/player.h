// SPDX-License-Identifier: GPL-2.0-or-later
// A scripted player that watches the trace as a person watches the screen: it plays
// the game from the start again with a longer script each time it decides (the runs
// are deterministic), holding buttons only while the game waits for them.
#pragma once
#include <map>
#include <string>

#include "game_run.h"

namespace e2e {

class Player {
public:
    // Starts with START held through the title (or nothing, when there is no title).
    explicit Player(bool pressStart = true, std::string extra = "", std::string assets = "")
        : extra_(std::move(extra)), assets_(std::move(assets)) {
        if (pressStart) Hold(0, "START", 30);  // START is not read during play
    }

    // Replays the game with everything decided so far, for `tail` blanks more.
    GameRun Replay(long long tail = 120) const {
        return RunGame(Script(), (long long)(end_) + tail, extra_, assets_);
    }

    // The first blank after the last frame drawn so far at which the game is reading
    // its buttons again (idle): the next input goes there.
    uint64_t IdleFrom(const GameRun& run) const {
        uint64_t last = run.frames.empty() ? 0 : run.frames.back().vblank;
        return std::max<uint64_t>(last + 2, end_ + 1);
    }

    // Presses a button once in an idle game loop: held for three blanks, the three
    // reads of one pass see it exactly once. Returns the blank the hold starts at:
    // every frame drawn from then on answers this press.
    uint64_t Press(const std::string& button) {
        GameRun before = Replay(150);  // long enough for the last animation to end
        uint64_t at = IdleFrom(before);
        Hold(at, button, 3);
        return at;
    }

    // Holds buttons from blank `at` for `count` blanks.
    void Hold(uint64_t at, const std::string& buttons, uint64_t count) {
        lines_[at] = buttons;
        lines_.try_emplace(at + count, "-");  // a press already there stays
        end_ = std::max(end_, at + count);
    }

    std::string Script() const {
        std::string text;
        for (auto& [frame, buttons] : lines_) text += std::to_string(frame) + " " + buttons + "\n";
        return text;
    }

    uint64_t End() const { return end_; }

private:
    std::map<uint64_t, std::string> lines_;
    uint64_t end_ = 0;
    std::string extra_;
    std::string assets_;
};

}  // namespace e2e
