// The lock scene as the game draws it, for the scene benchmarks (scene_bench.cpp on
// the desktop, scene_web.cpp in the page): its four pictures and eight layers.
#pragma once

namespace twbench {

struct Layer {
    const char* name;
    int picture;  // index into a set of the four pictures
    int width, height, x, y;
};

enum { kBackground, kPin, kPick, kLock, kPictures };

// The game's asset files of the four pictures.
constexpr const char* kSceneFiles[kPictures] = {"gbackground.png", "lockmech.png", "lockpick.png", "lock.png"};

// The background, five pins (two of them lifted), the pick at its rest position cut by
// the left edge, and the lock front.
constexpr Layer kScene[] = {
    {"background", kBackground, 480, 272, 0, 0}, {"pin", kPin, 25, 115, 175, 52},
    {"pin", kPin, 25, 115, 210, 30},             {"pin", kPin, 25, 115, 244, 52},
    {"pin", kPin, 25, 115, 278, 10},             {"pin", kPin, 25, 115, 312, 52},
    {"pick", kPick, 311, 35, -117, 170},         {"lock", kLock, 400, 272, 65, 0},
};

}  // namespace twbench
