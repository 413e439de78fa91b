// SPDX-License-Identifier: GPL-2.0-or-later
// The keys and pad buttons of every port with a player, said once: which key presses
// which console button, the shell's own keys (leave, help, settings, full screen,
// screenshot, play again, mute, volume), and what a key pressed then does. Keys are named by their
// place on the keyboard, as the web's KeyboardEvent.code names it ("KeyZ", "Enter",
// "F11"): the page reads those names as they come, the window maps SDL's scancodes onto
// them. Pad buttons are named by their place on a standard pad, which SDL's game
// controllers and the Gamepad API's standard layout both follow. Plain tables and
// plain functions; the texts made from them (the F1 help, the page's keys line and pad,
// the manual page) are key_texts.h's.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "host/shell.h"

namespace console::host {

// What a key does for the player.
enum class KeyJob {
    Button,      // presses a console button
    Leave,       // opens the leave dialog; in the dialog (or the help) goes back
    Confirm,     // in the dialog: leave
    PlayAgain,   // with Control, or in the dialog: play again from the start
    Help,        // shows and hides the keys
    Settings,    // opens and closes the settings overlay (from the dialog too)
    Fullscreen,  // full screen on and off
    Screenshot,  // saves the picture shown
    Mute,        // sound off and on
    VolumeDown,  // the volume by one step
    VolumeUp,
    Pause,       // the game holds, and goes on
    Step,        // while held: exactly one vertical blank passes
    SlowerSpeed, // the game speed one step down or up (kGameSpeeds)
    FasterSpeed,
};

// The ports a key works in.
enum PortMask : uint8_t { kInWindow = 1, kInPage = 2, kInBoth = 3 };

// A modifier the key must be pressed with.
enum class Modifier : uint8_t { None, Ctrl, Alt };

struct KeyEntry {
    KeyJob job;
    uint32_t button;    // Button: the PSP_CTRL_* bit
    const char* code;   // the key's place ("KeyZ")
    const char* label;  // its label on a US keyboard; null: a twin the texts leave out
                        // (the keypad's Enter beside Enter)
    Modifier modifier;
    uint8_t ports;      // PortMask
    bool byLabel;       // found by the label the player's layout gives the key (M, minus,
                        // plus: a sound key is where its letter is), not by its place
};

// The table, in the order the texts list it: the console's buttons first.
std::span<const KeyEntry> KeyTable();

// The places on a standard pad.
enum class PadPlace {
    Bottom, Right, Left, Top,  // the face buttons (A, B, X, Y on SDL's layout)
    LeftShoulder, RightShoulder,
    Back, Start, Guide,
    Up, Down, LeftArrow, RightArrow,  // the D-pad
};
struct PadEntry {
    PadPlace place;
    uint32_t button;     // the console button it presses, 0 for none
    PadButton role;      // what it is to the shell (the leave dialog)
    const char* name;    // as the manual names it ("A (bottom)")
};
std::span<const PadEntry> PadTable();
const PadEntry* FindPad(PadPlace place);

// A console button as the player knows it ("Cross") and its mark on the console
// ("\u2715"); script.h's ButtonName is its name in scripts and settings ("CROSS").
struct ButtonNames {
    uint32_t button;
    const char* text;
    const char* mark;
};
std::span<const ButtonNames> ConsoleButtons();

//----------------------------------------------------------------------------------
// The player's layout: the table's console-button keys, which the window lets the
// player change (settings.ini's [keys]).

struct Binding {
    uint32_t button;                 // PSP_CTRL_*
    std::vector<std::string> codes;  // the keys' places
};
using Bindings = std::vector<Binding>;

Bindings DefaultBindings();
// The console buttons a key presses, 0 for none.
uint32_t KeyButton(const Bindings& bindings, std::string_view code);

//----------------------------------------------------------------------------------
// What a key pressed does, in this order: full screen and screenshot (never the
// game's, whatever the player binds), then the key is offered to the shell (its dialog
// takes every key), and only if the shell leaves it, the sound's keys, on a key that
// presses no console button.

struct KeyPress {
    std::string_view code;   // the key's place
    std::string_view label;  // what the player's layout prints on it ("M", "-", "=")
    bool ctrl = false;
    bool alt = false;
    bool repeat = false;     // held down, repeating
};

enum class KeyDoes {
    Nothing,     // a repeat of a key that does not repeat, or a key of another port
    Fullscreen,
    Screenshot,
    Shell,       // offered to the shell alone
    Mute,        // offered to the shell, else sound off or on
    Volume,      // offered to the shell, else the volume by volumeStep
    Pause,       // offered to the shell, else the game holds or goes on
    Step,        // offered to the shell, else one blank passes (repeats while held)
    Speed,       // offered to the shell, else the game speed by speedStep
};
struct KeyAction {
    KeyDoes does = KeyDoes::Nothing;
    Key shellKey = Key::Other;  // Shell, Mute, Volume: the key the shell is offered
    bool ctrl = false;          // ... with Control held
    int volumeStep = 0;         // Volume: per cent, down or up
    int speedStep = 0;          // Speed: -1 slower, +1 faster
    uint32_t swallow = 0;  // Fullscreen: the game's buttons this key holds, hidden from it
    bool operator==(const KeyAction&) const = default;
};

// `port`: kInWindow or kInPage; a key of the other port alone does nothing.
KeyAction KeyDown(const Bindings& bindings, const KeyPress& press, uint8_t port);

// The shell's key for a key's place in a port (Enter, Escape, R, F1), whatever is
// held with it.
Key ShellKey(std::string_view code, uint8_t port);

}  // namespace console::host
