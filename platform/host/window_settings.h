// SPDX-License-Identifier: GPL-2.0-or-later
// The window's settings: the player's file read and followed as the window opens, and
// the settings overlay, worked by the keyboard or a game controller alone: F2
// (or, in the leave dialog, F2 and the pad's X) opens it, the D-pad's keys and buttons
// choose a row and change its value, Escape, F2 and the pad's B close it. The rules and
// the lines are the shell's (shell.h) over the table of settings (setting_table.h); here
// a change takes effect at once: the game speed, the sound's volume, the picture's
// scaling. The settings are saved with the rest when the game ends.
#pragma once
#include <SDL.h>

#include <string>
#include <vector>

#include "host/settings.h"
#include "host/shell.h"
#include "host/window_input.h"
#include "host/window_sound.h"
#include "host/window_video.h"

namespace console::window {

// Reads the player's settings file (settings.h) and follows it: the key bindings (ones
// that cannot be read break the file as a bad line does, so it is never saved over),
// the sound's volume, how long messages stay. Command-line options win over it for
// the run, where the window opens.
settings::PlayerFile LoadPlayerSettings(Bindings* bindings, Sound& sound);

// What the overlay reads and changes.
struct SettingsParts {
    host::Shell& shell;
    settings::Settings& now;
    Sound& sound;
    Video& video;
    const Bindings& bindings;
};

// A key pressed while the overlay is open (KeyDown's action; full screen and
// screenshot are the window's before): the overlay takes it. False when it is closed.
bool SettingsTakeKey(const SettingsParts& parts, const KeyAction& action, SDL_Scancode code, bool repeat);
// A pad button pressed while the overlay is open: the overlay takes it. False when it
// is closed.
bool SettingsTakePad(const SettingsParts& parts, SDL_GameControllerButton button);
// The overlay's lines, with the settings as they stand (the game speed the shell's,
// which --speed may have set for this run).
std::vector<std::string> SettingsOverlayLines(const host::Shell& shell, const settings::Settings& now);

}  // namespace console::window
