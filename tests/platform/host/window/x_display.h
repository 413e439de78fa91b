// SPDX-License-Identifier: GPL-2.0-or-later
// What the window tests ask of their X server directly, through Xlib: its key repeat,
// set so that whether a held key has repeated before it is let go is certain rather
// than a race, and a window's picture, read back.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace window_test {

// Sets the key repeat of the X server that DISPLAY names: a held key repeats after
// `delay` milliseconds, then every `interval`. False when the server cannot be reached
// or has no keyboard extension.
bool SetKeyRepeat(unsigned delay, unsigned interval);

// The picture a window shows (its id as xdotool prints it), one uint32_t a pixel with
// the bytes R, G, B, A in memory order. False, at once, when the window is gone (it may
// go at any moment: a game that plays again opens a new one).
bool GrabWindow(const std::string& id, int* width, int* height, std::vector<uint32_t>* pixels);

}  // namespace window_test
