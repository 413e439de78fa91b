// SPDX-License-Identifier: GPL-2.0-or-later
// What the player holds on a back-end's keyboard and game controllers, and the
// buttons a back-end hides from the game: one plain record and plain functions, shared
// by the window and browser back-ends (each maps its own keys and pad buttons), and
// the stick's dead zone.
#pragma once
#include <cstdint>

namespace console::host {

// D-pad bits for a game controller's stick, axes in -32768..32767 (y growing
// downwards); nothing inside the dead zone.
uint32_t StickButtons(int x, int y);

// What the player holds, from the keyboard and from the controllers apart. A button
// that is swallowed stays hidden from the game until it has been let go: the Enter
// of Alt+Enter, whatever was held while the leave dialog was open, and whatever was
// held as the window's key help (F1) closed.
struct Held {
    uint32_t keys = 0;
    uint32_t pads = 0;
    uint32_t keysSwallowed = 0;
    uint32_t padsSwallowed = 0;
};

// Takes fresh raw masks and forgets swallowed buttons that are no longer held.
void UpdateKeys(Held& held, uint32_t rawKeys);
void UpdatePads(Held& held, uint32_t rawPads);
// Hides everything held now until it is let go.
void SwallowAll(Held& held);
// Hides these keyboard buttons until they are let go.
void SwallowKeys(Held& held, uint32_t buttons);
// The buttons the game sees.
uint32_t Visible(const Held& held);

}  // namespace console::host
