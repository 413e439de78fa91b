// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: desktop keys and SDL game controllers mapped onto
// the console's buttons. Keys are read by their position on the keyboard (scancodes);
// the player may bind others in the settings file. Plain functions over SDL's codes;
// the back-end's event loop feeds them, nothing here touches a device.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/held.h"

namespace console::window {

// One console button and the keys that press it.
struct Binding {
    uint32_t button;  // PSP_CTRL_*
    std::vector<SDL_Scancode> keys;
};
using Bindings = std::vector<Binding>;

// The standard layout: arrows, Z (CROSS), X (CIRCLE), A (SQUARE), S (TRIANGLE), Enter
// (START), Backspace (SELECT), Q and W (L and R).
Bindings DefaultBindings();
// The bindings with the player's changes: button name (script.h's, CROSS...) to a list
// of SDL scancode names separated by commas ("Z, Space"). False with "what is wrong" in
// *error for an unknown button or key; `bindings` is then left as it was.
bool ApplyBindings(const std::map<std::string, std::string>& changes, Bindings* bindings, std::string* error);
// A binding's keys as the player's keyboard layout labels them ("Y" for the key at Z's
// place on a German keyboard), joined with "/".
std::string LayoutNames(const Binding& binding);

// The console button a key stands for, 0 for none.
uint32_t KeyButton(const Bindings& bindings, SDL_Scancode code);
// The console button a game controller button stands for, 0 for none (the guide
// button is HOME, which the back-end handles itself).
uint32_t PadButton(SDL_GameControllerButton button);

// The left stick as the D-pad, and what is held and hidden from the game: see held.h.
using host::Held;
using host::StickButtons;
using host::SwallowAll;
using host::SwallowKeys;
using host::UpdateKeys;
using host::UpdatePads;
using host::Visible;

}  // namespace console::window
