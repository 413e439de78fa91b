// SPDX-License-Identifier: GPL-2.0-or-later
// Runs the real executable headless with a controller script and reads back what it
// did: its trace (frames with their sprites, controller reads, prints), its exit
// status, its standard output and error. The game's variables are never looked at;
// a test judges what the screen showed and when.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace e2e {

struct Sprite {
    int tex = 0;
    int u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Width() const { return x1 - x0; }
    int Height() const { return y1 - y0; }
};

// One picture drawn and shown by a flip.
struct Frame {
    uint64_t vblank = 0;          // the count at the flip
    std::vector<Sprite> sprites;  // since the previous flip, in order
};

// A controller read: the blank it returned at and the buttons it saw.
struct Read {
    uint64_t vblank = 0;
    uint32_t buttons = 0;
    size_t framesBefore = 0;  // how many frames had been shown when it returned
};

struct GameRun {
    int status = -1;
    std::string out, err;
    std::vector<std::string> lines;  // the trace
    std::vector<Frame> frames;
    std::vector<Read> reads;
    std::vector<std::string> prints;
    uint64_t vblanks = 0;
};

// The executable under test, in the build tree (assets beside it).
std::string Executable();

// Runs `tumblerwerk --headless --script S --max-frames N --trace T [extra]`, with the
// script given as text. Assets come from a folder of the test's choice when given
// (the executable is copied there so its own folder holds them).
GameRun RunGame(const std::string& script, long long maxFrames, const std::string& extra = "",
            const std::string& assetFolder = "");

// The lock scene as drawn in one frame, read from the sprites' geometry.
struct Scene {
    bool valid = false;
    int pin[6] = {};  // y of pins 1..5, -1 when absent
    int pickX = 0, pickY = 0;
    bool hasPick = false;
};
Scene SceneOf(const Frame& frame);

// A fresh folder, private to this process, holding a copy of every asset but the
// named ones; the caller damages or removes files in it and deletes it afterwards.
std::string CopyOfAssets(const std::string& name, const std::vector<std::string>& without = {});

}  // namespace e2e
