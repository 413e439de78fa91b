// SPDX-License-Identifier: GPL-2.0-or-later
// The player's settings, said once: each one's name in settings.ini, the values it
// takes, the words the player reads for it and the manual's sentence on it; the
// defaults are the Settings record's own (settings.h). The settings file's reading and
// writing, the manual page's SETTINGS section, the window's settings overlay and the
// page's JSON of them are all made from this table, as the keys are from keys.h.
#pragma once
#include <span>
#include <string>
#include <vector>

#include "host/settings.h"

namespace console::host {

enum class SettingKind {
    Flag,    // true or false
    Number,  // a whole number in [low, high]; the overlay steps it by `step`
    Choice,  // one of `choices`
    Keys,    // key.BUTTON: the keys of a console button (the settings' `keys` map)
};

struct SettingEntry {
    const char* name;  // in settings.ini ("speed"); Keys: the prefix ("key.")
    SettingKind kind;
    bool settings::Settings::* flag;   // Flag
    int settings::Settings::* number;  // Number, Choice
    int low, high, step;               // Number
    std::span<const int> choices;      // Choice, in the order shown
    const char* unit;    // after a number as shown ("%"), or null
    const char* text;    // what the player reads ("Game speed")
    const char* manual;  // the manual's sentence (roff)
    int row;             // changed in play (the overlay, the page): its row from 1; 0: not
};

// The table, in the order the file and the manual list it.
std::span<const SettingEntry> SettingTable();
// The settings changed in play, in the order the overlay shows them.
std::vector<const SettingEntry*> InPlaySettings();
const SettingEntry* FindSetting(const std::string& name);

// A setting's value as a number (a flag: 0 or 1), and set from one.
int ValueOf(const SettingEntry& entry, const settings::Settings& settings);
void SetValue(const SettingEntry& entry, settings::Settings& settings, int value);
// The value `steps` further along the setting's values (a flag: off, on; a number:
// low to high by its step; a choice: from the least up), staying at the ends: a step up
// is always more (louder, faster).
int Stepped(const SettingEntry& entry, int value, int steps);
// The values the player goes through in play, from the least up.
std::vector<int> Values(const SettingEntry& entry);
// A value as the player reads it ("on", "75 %").
std::string Shown(const SettingEntry& entry, int value);

// A value as settings.ini writes it, and read back: false when it is not one of the
// setting's (Flag, Number, Choice).
std::string FileValue(const SettingEntry& entry, const settings::Settings& settings);
bool ReadValue(const SettingEntry& entry, const std::string& text, settings::Settings* settings);

// The settings changed in play, as JSON for the page:
//   [ {"name": "speed", "text": "Game speed", "values": [100, 75, 50, 25],
//      "shown": ["100 %", ...], "default": 100}, ...,
//     {"name": "mute", "text": "Mute", "values": [false, true], "shown": ["off", "on"],
//      "default": false}, ... ]
// Made once; the pointer stays valid.
const char* SettingTableJson();

// The manual page's SETTINGS section, in roff, from its ".SH SETTINGS" line on.
std::string ManualSettings();

}  // namespace console::host
