// SPDX-License-Identifier: GPL-2.0-or-later
// Running the game headless and reading its trace (see game_run.h).
#include "game_run.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "lock_scene.h"
#include "process.h"
#include "test_files.h"

namespace e2e {
using namespace support;
namespace {

// Returns a prefix for names and creates nothing. The process id separates test processes and the
// atomic counter separates calls within one; an empty TMPDIR counts as unset.
std::string TempBase() {
    static std::atomic<int> counter{0};
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/tw-e2e-" + std::to_string(getpid()) + "-" +
           std::to_string(counter++);
}

}  // namespace

std::string Executable() { return TUMBLERWERK_EXE; }

GameRun RunGame(const std::string& script, long long maxFrames, const std::string& extra, const std::string& assetFolder) {
    std::string base = TempBase();
    std::string scriptPath = base + ".script", tracePath = base + ".trace";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // script before the game is started to read it.
    std::ofstream(scriptPath) << script;
    std::string exe = Executable();
    if (!assetFolder.empty()) {
        std::string copy = assetFolder + "/tumblerwerk";
        Shell("cp '" + exe + "' '" + copy + "'");
        exe = copy;
    }
    // The extra text goes in unquoted so that it can carry several options; the caller must quote
    // whatever the shell would otherwise split or expand.
    std::string command = "'" + exe + "' --headless --script '" + scriptPath + "' --max-frames " +
                          std::to_string(maxFrames) + " --trace '" + tracePath + "' " + extra + " > '" + base +
                          ".out' 2> '" + base + ".err'";
    GameRun run;
    run.status = Shell(command);
    run.out = ReadFile(base + ".out");
    run.err = ReadFile(base + ".err");

    std::istringstream trace(ReadFile(tracePath));
    std::string line;
    // Gathers sprites until a flip closes the frame. Sprites traced after the last flip were never
    // shown and so reach no frame.
    Frame current;
    while (std::getline(trace, line)) {
        run.lines.push_back(line);
        std::istringstream words(line);
        std::string event;
        uint64_t n = 0;
        words >> event >> n;
        if (event == "vblank") {
            run.vblanks = n;
        } else if (event == "sprite") {
            Sprite s;
            // The starred field skips the line's number without counting it, so nine conversions
            // mean a complete sprite. Any other sprite line is kept only in the raw lines.
            if (std::sscanf(line.c_str(), "sprite %*u tex=%d u=%d,%d,%d,%d xy=%d,%d,%d,%d", &s.tex, &s.u0, &s.v0,
                            &s.u1, &s.v1, &s.x0, &s.y0, &s.x1, &s.y1) == 9)
                current.sprites.push_back(s);
        } else if (event == "flip") {
            current.vblank = n;
            run.frames.push_back(current);
            current = Frame();
        } else if (event == "ctrl") {
            Read r;
            r.vblank = n;
            std::string hex;
            words >> hex;
            r.buttons = uint32_t(std::stoul(hex, nullptr, 16));
            // Also the index of the first frame flipped after this read, if there is one, so a
            // test can pair an input with the picture that followed it.
            r.framesBefore = run.frames.size();
            run.reads.push_back(r);
        } else if (event == "print") {
            // Keeps the text from the first quote on, quotes included. A print line must hold a
            // quote, or substr throws.
            run.prints.push_back(line.substr(line.find('"')));
        }
    }
    std::remove(scriptPath.c_str());
    std::remove(tracePath.c_str());
    std::remove((base + ".out").c_str());
    std::remove((base + ".err").c_str());
    return run;
}

std::string CopyOfAssets(const std::string& name, const std::vector<std::string>& without) {
    std::string exeDir = Executable().substr(0, Executable().rfind('/'));
    std::string dir = TempBase() + "-" + name;
    // The wildcards stand outside the quotes so that the shell expands them, while the folder
    // names stay quoted against spaces.
    Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cp '" + exeDir + "'/*.png '" + exeDir + "'/*.mp3 '" +
          exeDir + "'/*.wav '" + dir + "/'");
    for (const std::string& file : without) Shell("rm -f '" + dir + "/" + file + "'");
    return dir;
}

Scene SceneOf(const Frame& frame) {
    Scene result;
    // Marks the pins absent before the sprites are looked at. Pins count from 1, so element 0 is
    // not touched.
    for (int p = 1; p <= scene::kPins; p++) result.pin[p] = -1;
    for (const Sprite& s : frame.sprites) {
        // Size tells that a sprite is a pin, and its left edge tells which one. If two share a
        // column, the one drawn later wins.
        if (s.Width() == scene::kPinWidth && s.Height() == scene::kPinHeight) {
            for (int p = 1; p <= scene::kPins; p++)
                if (s.x0 == scene::kPinColumn[p]) result.pin[p] = s.y0;
        } else if (s.Height() == scene::kPickHeight && !result.hasPick) {
            result.hasPick = true;  // the pick's first strip starts at its left edge
            result.pickX = s.x0;
            result.pickY = s.y0;
        }
    }
    // Only the pick decides: a frame with a pick and no pins is valid, with its pins at -1.
    result.valid = result.hasPick;
    return result;
}

}  // namespace e2e
