// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: desktop keys and SDL game controllers mapped onto
// the shell's table of keys and pad buttons (keys.h). Keys are read by their position
// on the keyboard (scancodes); the player may bind others in the settings file. What a
// key or pad button does is the table's to say, asked by plain functions over SDL's
// codes that touch no device, and carried out by the back-end. Last, the devices as the event loop keeps them (Input):
// the keyboard's state and the game controllers, read from the event loop alone.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/held.h"
#include "host/keys.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/window_keys_down.h"

namespace console::window {

// The keys are the shell's table (keys.h), their places mapped from SDL's scancodes.
using host::Binding;
using host::Bindings;
using host::DefaultBindings;
using host::KeyAction;
using host::KeyDoes;

// A scancode's place as keys.h names it ("KeyZ"), null for a key the table cannot name;
// and back, SDL_SCANCODE_UNKNOWN for none.
const char* ScancodeCode(SDL_Scancode code);
SDL_Scancode CodeScancode(const std::string& code);

// The bindings with the player's changes: button name (script.h's, CROSS...) to a list
// of SDL scancode names separated by commas ("Z, Space"). False with "what is wrong" in
// *error for an unknown button or key; `bindings` is then left as it was.
bool ApplyBindings(const std::map<std::string, std::string>& changes, Bindings* bindings, std::string* error);
// The player's bindings from the settings read from the file at `path`: the standard
// ones with the file's changes, or, when those are wrong (said in one line naming the
// file), the standard ones alone and false.
bool PlayerBindings(const settings::Settings& read, const std::string& path, Bindings* bindings);
// A key's label on the player's keyboard layout ("Y" for the key at Z's place on a
// German keyboard).
std::string LayoutName(const std::string& code);

// The console button a key stands for, 0 for none.
uint32_t KeyButton(const Bindings& bindings, SDL_Scancode code);
// The console button a game controller button stands for, 0 for none (the guide
// button is HOME, which the back-end handles itself).
uint32_t PadButton(SDL_GameControllerButton button);

// The console buttons of the keys held, from SDL's keyboard state (`count` entries,
// one a scancode).
uint32_t KeysHeld(const Bindings& bindings, const Uint8* state, int count);
// The buttons of the keys held that make Alt+Enter while Alt is held in that state,
// else 0: an Enter held with Alt is the window's (full screen) until it is let go,
// also when the keyboard's state shows it before its own key event has been handled
// (events that come together are all in the state at once).
uint32_t AltEnterButtons(const Bindings& bindings, const Uint8* state);

// The shell's key for a key of the window.
host::Key ShellKey(SDL_Scancode code);
// The shell's role of a game controller button.
host::PadButton ShellPadButton(SDL_GameControllerButton button);

// What a key pressed does in the window (keys.h's KeyDown): the game's keys go by place
// (scancode), M, minus and plus by their labels on the player's layout (sym).
KeyAction KeyDown(const Bindings& bindings, SDL_Scancode code, SDL_Keycode sym, Uint16 mod, bool repeat);

// The left stick as the D-pad, and what is held and hidden from the game: see held.h.
using host::Held;
using host::StickButtons;
using host::SwallowAll;
using host::SwallowKeys;
using host::UpdateKeys;
using host::UpdatePads;
using host::Visible;

//----------------------------------------------------------------------------------
// The devices, as the event loop keeps them.

struct Input {
    Bindings bindings = DefaultBindings();
    StaleKeys stale;           // keys down before the window had the keyboard
    bool controllers = false;  // the controller subsystem is up
    std::vector<SDL_GameController*> pads;
};

// Controllers come and go through hot-plug events, those present at start included.
// SDL reads extra mappings (SDL_GAMECONTROLLERCONFIG, SDL_GAMECONTROLLERCONFIG_FILE)
// as the subsystem starts; without it, one line says the keyboard alone plays.
void OpenControllers(Input& input);
void CloseControllers(Input& input);

// TookKeyboard and TakeInputEvent take in what is held; the caller publishes once it
// has decided what to swallow, so the game never glimpses a swallowed button.
//
// The window (`window`) has just taken the keyboard (it opened, or got the focus back):
// keys already down (the Enter that started the game from a terminal) are not the
// game's until let go and pressed again, whether SDL knows of them now or only once
// they repeat.
void TookKeyboard(Input& input, host::Shell& shell, SDL_Window* window);
// An event of the keyboard, the window system or the game controllers: the keys and
// pad buttons held, a key down before the window had the keyboard (now repeating)
// swallowed, such keys let go, pads plugged in or out. `held`: what is held was read
// again (false for an event that changes nothing held, a stale key let go or a pad
// plugged in, and for any other event); `stale`: the event is the press of a key down
// before the window had the keyboard, which does nothing (a Ctrl+R still held as the
// game starts again must not play again); `pressed`: the console buttons a pad
// button's press presses, though the state read with it may already have it let go
// (a short press taken in one go with its release).
struct Taken {
    bool held = false;
    bool stale = false;
    uint32_t pressed = 0;
};
Taken TakeInputEvent(Input& input, Held& held, SDL_Window* window, const SDL_Event& event);

}  // namespace console::window
