// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's cues (see window_cues.h).
#include "host/window_cues.h"

#include <cstdint>


namespace console::window {
namespace {

// The timer's one shot: pushes the event packed into its parameter (the event type in
// the high half, the code in the low), then is done.
Uint32 PushPacked(Uint32, void* param) {
    const auto packed = reinterpret_cast<uintptr_t>(param);
    SDL_Event event{};
    event.type = Uint32(packed >> 16);
    event.user.code = Sint32(packed & 0xFFFF);
    SDL_PushEvent(&event);
    return 0;
}

void PushLater(Uint32 type, int code, int delayMs) {
    void* param = reinterpret_cast<void*>((uintptr_t(type) << 16) | uintptr_t(code & 0xFFFF));
    if (delayMs <= 0 || SDL_AddTimer(Uint32(delayMs), PushPacked, param) == 0) PushPacked(0, param);
}

}  // namespace

void ScheduleCue(const Cues& cues, int delayMs) { PushLater(cues.event, 0, delayMs); }

void Rumble(const std::vector<SDL_GameController*>& pads) {
    for (SDL_GameController* pad : pads) SDL_GameControllerRumble(pad, 0xC000, 0x8000, kCueRumbleMs);
}

bool OnCueEvent(Cues& cues, Video& video, const std::vector<SDL_GameController*>& pads,
                const settings::Settings& now, const SDL_UserEvent& event) {
    if (event.code != 0) {  // a flash's end: the last one begun ends the frame's light
        if (event.code != (cues.flashes & 0x7FFF) + 1 || !video.cueFlash) return false;
        video.cueFlash = false;
        return true;
    }
    if (now.hapticCue) Rumble(pads);
    if (!now.visibleCue || video.cueBorder == 0) return false;
    cues.flashes++;
    video.cueFlash = true;
    PushLater(cues.event, (cues.flashes & 0x7FFF) + 1, kCueFlashMs);
    return true;
}

}  // namespace console::window
