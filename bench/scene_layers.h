// SPDX-License-Identifier: GPL-2.0-or-later
// The lock scene as the game draws it, for the scene benchmarks (scene_bench.cpp on
// the desktop, scene_web.cpp in the page): its four pictures and eight layers, at the
// places of game/lock_scene.h.
#pragma once

#include "lock_scene.h"
#include "pspdisplay.h"

namespace twbench {

struct Layer {
    const char* name;
    int picture;  // index into a set of the four pictures
    int width, height, x, y;
};

enum { kBackground, kPin, kPick, kLock, kPictures };

// The game's asset files of the four pictures.
constexpr const char* kSceneFiles[kPictures] = {"gbackground.png", "lockmech.png", "lockpick.png", "lock.png"};

// A pin picture at a pin's column, its top at y.
constexpr Layer PinLayer(int pin, int y) {
    return {"pin", kPin, scene::kPinWidth, scene::kPinHeight, scene::kPinColumn[pin], y};
}

// The background, five pins (two of them lifted), the pick at its rest position cut by
// the left edge, and the lock front.
constexpr Layer kScene[] = {
    {"background", kBackground, PSP_SCREEN_WIDTH, PSP_SCREEN_HEIGHT, 0, 0},
    PinLayer(1, scene::kPinRestY),
    PinLayer(2, 30),
    PinLayer(3, scene::kPinRestY),
    PinLayer(4, 10),
    PinLayer(5, scene::kPinRestY),
    {"pick", kPick, scene::kPickWidth, scene::kPickHeight, scene::kPickXPin1, scene::kPickRestY},
    {"lock", kLock, scene::kLockWidth, scene::kLockHeight, scene::kLockX, scene::kLockY},
};

}  // namespace twbench
