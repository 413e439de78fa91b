// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end's controller: the page's keys (by KeyboardEvent.code, the key's
// place on the keyboard) and the Gamepad API's standard layout mapped onto the
// console's buttons, the same layout as the window's. Plain functions; the back-end
// feeds them.
#pragma once
#include <cstdint>

namespace console::browser {

// Buttons of the Gamepad API's standard layout that the back-end itself answers.
constexpr int kPadBottom = 0;  // A: confirms the leave dialog
constexpr int kPadRight = 1;   // B: closes it
constexpr int kPadStart = 9;   // also confirms it
constexpr int kPadCentre = 16;  // the guide button: HOME, opens (and closes) the dialog

// The console button a key stands for, 0 for none.
uint32_t KeyButton(const char* code);
// The console button a standard-layout gamepad button stands for, 0 for none.
uint32_t PadButton(int index);
// D-pad bits for a gamepad's stick, axes in -1..1 (y growing downwards).
uint32_t StickButtons(double x, double y);

}  // namespace console::browser
