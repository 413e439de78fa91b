// The window back-end's controller: desktop keys and SDL game controllers mapped onto
// the console's buttons. Plain functions over SDL's codes; the back-end's event loop
// feeds them, nothing here touches a device.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "held.h"

namespace console::window {

// The console button a key stands for (by its position on the keyboard), 0 for none.
uint32_t KeyButton(SDL_Scancode code);
// The console button a game controller button stands for, 0 for none (the guide
// button is HOME, which the back-end handles itself).
uint32_t PadButton(SDL_GameControllerButton button);

// The left stick as the D-pad, and what is held and hidden from the game: see held.h.
using host::Held;
using host::StickButtons;
using host::SwallowAll;
using host::UpdateKeys;
using host::UpdatePads;
using host::Visible;

}  // namespace console::window
