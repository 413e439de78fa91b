// SPDX-License-Identifier: GPL-2.0-or-later
// A virtual game controller through SDL, for the window's tests that need no display:
// a standard pad's six axes and fifteen buttons, its rumble handed to `rumble` when
// given. Needs SDL's game controllers up; returns the pad's device index, or -1 with
// SDL_GetError saying why.
#pragma once
#include <SDL.h>

namespace window_test {

inline int AttachVirtualPad(const char* name, void* userdata = nullptr,
                            int (*rumble)(void*, Uint16, Uint16) = nullptr) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = 6;
    desc.nbuttons = 15;
    desc.name = name;
    desc.userdata = userdata;
    desc.Rumble = rumble;
    return SDL_JoystickAttachVirtualEx(&desc);
}

}  // namespace window_test
