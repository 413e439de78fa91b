// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's controller: desktop keys and SDL game controllers mapped onto
// the console's buttons. Keys are read by their position on the keyboard (scancodes);
// the player may bind others in the settings file. What a key or pad button does is
// decided here too, by plain functions over SDL's codes that touch no device, and
// carried out by the back-end. Last, the devices as the event loop keeps them (Input):
// the keyboard's state and the game controllers, read from the event loop alone.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "host/held.h"
#include "host/settings.h"
#include "host/shell.h"
#include "host/window_keys_down.h"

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
// The player's bindings from the settings read from the file at `path`: the standard
// ones with the file's changes, or, when those are wrong (said in one line naming the
// file), the standard ones alone and false.
bool PlayerBindings(const settings::Settings& read, const std::string& path, Bindings* bindings);
// A binding's keys as the player's keyboard layout labels them ("Y" for the key at Z's
// place on a German keyboard), joined with "/".
std::string LayoutNames(const Binding& binding);

// The console button a key stands for, 0 for none.
uint32_t KeyButton(const Bindings& bindings, SDL_Scancode code);
// The console button a game controller button stands for, 0 for none (the guide
// button is HOME, which the back-end handles itself).
uint32_t PadButton(SDL_GameControllerButton button);

// The console buttons of the keys held, from SDL's keyboard state (`count` entries,
// one a scancode).
uint32_t KeysHeld(const Bindings& bindings, const Uint8* state, int count);
// The buttons of the Enter keys while Alt+Enter is held in that state, else 0: an Enter
// held with Alt is the window's (full screen) until it is let go, also when the
// keyboard's state shows it before its own key event has been handled (events that
// come together are all in the state at once).
uint32_t AltEnterButtons(const Bindings& bindings, const Uint8* state);

// The shell's key for a key of the window.
host::Key ShellKey(SDL_Scancode code);
// The shell's role of a game controller button.
host::PadButton ShellPadButton(SDL_GameControllerButton button);

// What a key pressed does in the window, in this order: full screen, screenshot, then
// the key is offered to the shell (its dialog takes every key), and only if the shell
// leaves it, the sound's keys.
enum class KeyDoes {
    Nothing,     // a repeat of a key that does not repeat
    Fullscreen,  // F11, Alt+Enter
    Screenshot,  // F12
    Shell,       // offered to the shell alone
    Mute,        // M: offered to the shell, else mute or sound on
    Volume,      // minus, plus: offered to the shell, else the volume by volumeStep
};
struct KeyAction {
    KeyDoes does = KeyDoes::Nothing;
    host::Key shellKey = host::Key::Other;  // Shell, Mute, Volume: the key the shell is offered
    bool ctrl = false;                      // ... with Control held
    int volumeStep = 0;                     // Volume: per cent, down or up
    uint32_t swallow = 0;  // Fullscreen: the game's buttons this key holds, hidden from it
    bool operator==(const KeyAction&) const = default;
};
// A key went down (`repeat`: held down, repeating): the game's keys go by place
// (scancode), M, minus and plus by their labels on the player's layout (sym), and the
// window's own keys are the player's to bind to a console button instead, but for
// F11, F12 and Alt+Enter.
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
// swallowed, such keys let go, pads plugged in or out. True when what is held was read
// again; false for an event that changes nothing held (a stale key let go, a pad
// plugged in) and for any other event.
bool TakeInputEvent(Input& input, Held& held, SDL_Window* window, const SDL_Event& event);

}  // namespace console::window
