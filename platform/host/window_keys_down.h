// SPDX-License-Identifier: GPL-2.0-or-later
// The keys the window system itself holds down, as it tells them to no window: a key
// that was down before the window had the keyboard reaches SDL only as a fresh press
// once the key repeats, and its release not at all (SDL passes on the release of a key
// only when it saw the press). So the window asks the X server which keys are down
// when it takes the keyboard, and watches the X server's own key releases until each
// of those keys has come up. On another window system the answers are empty.
#pragma once
#include <SDL.h>

#include <bitset>

namespace console::window {

// The X server's keyboard, one bit per X key code; empty when the window is not on X.
using KeysDown = std::bitset<256>;
KeysDown WindowSystemKeysDown(SDL_Window* window);

// Keys that were down when the window took the keyboard, until each has come up.
struct StaleKeys {
    KeysDown keys;
};
// The window took the keyboard: whatever the window system holds now is stale.
void TakeKeyboard(StaleKeys& stale, const KeysDown& now);
// The window system let go of a key (its X key code): a stale key is over.
void KeyLetGo(StaleKeys& stale, unsigned code);
// A key event came (`now`: what the window system holds at that moment). True for a
// press that can only be one of the stale keys repeating: nothing else is down.
bool IsStalePress(StaleKeys& stale, const KeysDown& now, bool press);

// SDL hands on the window system's own events (SDL_SYSWMEVENT) while stale keys are
// left, and not otherwise: they are many, and only key releases matter here.
void WatchWindowSystem(const StaleKeys& stale);
// One of those events: a key let go clears it from the stale keys.
void WindowSystemEvent(StaleKeys& stale, const SDL_SysWMmsg* message);

}  // namespace console::window
