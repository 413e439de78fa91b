// The window back-end's controller: desktop keys and SDL game controllers mapped onto
// the console's buttons. Plain functions over SDL's codes and one plain record of what
// is held; the back-end's event loop feeds it, nothing here touches a device.
#pragma once
#include <SDL.h>

#include <cstdint>

namespace console::window {

// The console button a key stands for (by its position on the keyboard), 0 for none.
uint32_t KeyButton(SDL_Scancode code);
// The console button a game controller button stands for, 0 for none (the guide
// button is HOME, which the back-end handles itself).
uint32_t PadButton(SDL_GameControllerButton button);
// D-pad bits for the left stick, axes in -32768..32767; nothing inside the dead zone.
uint32_t StickButtons(int x, int y);

// What the player holds, from the keyboard and from the controllers apart. A button
// that is swallowed stays hidden from the game until it has been let go: the Enter
// of Alt+Enter, and whatever was held while the leave dialog was open.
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
// The buttons the game sees.
uint32_t Visible(const Held& held);

}  // namespace console::window
