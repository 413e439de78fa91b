// SPDX-License-Identifier: GPL-2.0-or-later
// The player's settings of the window: $XDG_CONFIG_HOME/tumblerwerk/settings.ini (else
// ~/.config/tumblerwerk/settings.ini), lines "name = value", "#" or ";" starting a
// comment. Read at the window's opening; on exit, when something changed in play, the
// file as it is then gets those settings (settings_merge.h), and a file not there is
// written whole. A file that cannot be read as settings gives one line and the
// defaults, and is left as it is for the player to mend.
#pragma once
#include <map>
#include <string>

#include "messages.h"

namespace console::settings {

struct Settings {
    int scale = 0;            // window size in multiples of 480 x 272; 0: the largest that fits
    bool fullscreen = false;
    int volume = 100;         // per cent
    bool mute = false;
    bool pauseOnFocusLoss = true;
    bool hintShown = false;   // the first start's hint has been shown
    int messageSeconds = int(messages::kShown.count());  // how long a message stays over the picture
    int speed = 100;          // game speed, per cent (kGameSpeeds)
    bool hapticCue = false;   // a game controller rumbles where a sound effect starts
    bool visibleCue = false;  // the window's edge flashes where a sound effect starts
    bool wholeScale = true;   // the picture scaled by whole numbers only (black bars)
    std::map<std::string, std::string> keys;  // button name to key names ("CROSS" -> "Z, Space")
    bool operator==(const Settings&) const = default;
};

constexpr int kVolumeStep = 10;

// The text without the white space around it (spaces, tabs, a carriage return).
std::string Trimmed(const std::string& text);
// The settings file's path; empty when there is no home folder to hold it.
std::string Path();
// A line of a settings file as "name = value", each trimmed. False for a blank line or
// a comment (*name empty) and for a line without "=" (*name the line, trimmed).
bool SplitLine(const std::string& raw, std::string* name, std::string* value);
// Parses the text of a settings file; false with "line N: what is wrong" in *error.
bool Parse(const std::string& text, Settings* settings, std::string* error);
// The text of a settings file holding these settings.
std::string Format(const Settings& settings);

// What Load found.
enum class Found { Missing, Read, Broken };
// Reads the file at path into *settings (left at the defaults unless Read); a broken or
// unreadable file is reported in one line naming it.
Found Load(const std::string& path, Settings* settings);
// Writes the settings whole to path, making its folder if need be; false with the
// reason reported in one line.
bool Save(const std::string& path, const Settings& settings);

// The player's settings over a run: where their file is, what was found there, the
// settings as read and as they stand now.
struct PlayerFile {
    std::string path;  // empty: no home folder to hold it, nothing is saved
    Found found = Found::Missing;
    Settings loaded;   // as read: the defaults unless Read
    Settings now;      // as the player has changed them since
};
// Reads the player's file (Path()); `now` starts as read.
PlayerFile LoadPlayerFile();
// Saves the settings changed in play (`now` where it differs from `loaded`) into the
// file as it is on disk by then, keeping what was written there meanwhile; where the
// file changed a setting too, its value stays (one line names each setting not saved).
// A file not there is written whole. A file broken at the start stays as it is, to
// mend; so does one broken by then, with one line saying the settings were not saved.
void SaveIfChanged(PlayerFile& file);

}  // namespace console::settings
