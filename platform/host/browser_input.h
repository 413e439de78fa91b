// SPDX-License-Identifier: GPL-2.0-or-later
// The browser back-end's controller: the page's keys (by KeyboardEvent.code, the key's
// place on the keyboard, as the shell's key table names them) and the Gamepad API's
// standard layout mapped onto the shell's table of keys and pad places (keys.h), so
// that the page has the window's layout. Plain functions; the back-end feeds them.
#pragma once
#include <cstdint>

#include "host/keys.h"
#include "host/shell.h"

namespace console::browser {

// The page's keys: the table's, since the page lets no key be bound.
const host::Bindings& PageBindings();
// The console button a key stands for, 0 for none.
uint32_t KeyButton(const char* code);
// The console button a standard-layout gamepad button stands for, 0 for none.
uint32_t PadButton(int index);
// What a standard-layout gamepad button is to the shell (the leave dialog).
host::PadButton ShellPadButton(int index);
// D-pad bits for a gamepad's stick, axes in -1..1 (y growing downwards).
uint32_t StickButtons(double x, double y);

}  // namespace console::browser
