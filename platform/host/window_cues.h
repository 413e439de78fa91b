// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's cues: where a sound effect starts, every open game controller
// rumbles briefly (the settings' haptic_cue) and the frame kept around the picture
// flashes for a few blanks (visible_cue). The console hears of the sound when it hands
// its period to the sound device, which plays it only after what it holds already: the
// cue waits that long (an SDL timer), so that it comes as the sound is heard. Rests on
// SDL2's timers, events and game controllers; the event loop alone rumbles and draws.
#pragma once
#include <SDL.h>

#include <vector>

#include "host/backend.h"
#include "host/settings.h"
#include "host/window_video.h"

namespace console::window {

// How long a flash and a rumble last: six blanks.
constexpr int kCueFlashMs = 100;
constexpr int kCueRumbleMs = 100;

struct Cues {
    Uint32 event = 0;  // our user event: code 0 a cue heard now, else a flash's end
    int flashes = 0;   // flashes begun; a flash's end ends the last one only
};

// On the console's thread: the cue event after `delayMs` (at once for 0 or less).
void ScheduleCue(const Cues& cues, int delayMs);
// Every pad rumbles briefly, both motors.
void Rumble(const std::vector<SDL_GameController*>& pads);
// The event loop, at our cue event: rumbles (haptic_cue) and lights the frame
// (visible_cue, when the window keeps one) or darkens it at its flash's end. True when
// the window is to be drawn again.
bool OnCueEvent(Cues& cues, Video& video, const std::vector<SDL_GameController*>& pads,
                const settings::Settings& now, const SDL_UserEvent& event);

}  // namespace console::window
