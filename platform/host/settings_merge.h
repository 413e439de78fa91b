// SPDX-License-Identifier: GPL-2.0-or-later
// The settings changed in play, made in the settings file's text as it is at save time:
// the player may have edited the file while the game ran. Each changed setting goes on
// the line that sets it (the last, the one that counts), else on a line added at the
// end; every other byte stays as it was (comments, blank lines, other settings, keys,
// their order, the line ends). A setting the file changed too keeps the file's value.
// Rests on the settings file's reading (settings.h) and the settings' table.
#pragma once
#include <string>
#include <vector>

#include "host/settings.h"

namespace console::settings {

// A setting changed in play that the file changed too: the file's value stays.
struct NotSaved {
    std::string name;   // as in the file: "volume", "key.CROSS"
    std::string value;  // the game's, as the file writes it ("60"); "" for a key let go
    bool operator==(const NotSaved&) const = default;
};

struct Merged {
    bool parsed = false;              // false: the text is not settings (*error says why)
    std::string error;                // "line N: what is wrong"
    std::string text;                 // the file's text with the game's changes made in it
    std::vector<NotSaved> notSaved;   // in the table's order, then the keys'
};

// The file's text with the settings that differ between `loaded` (as read at the start)
// and `now` set in it, but for those whose value in the file differs from `loaded`
// as well (and from `now`: a file changed the same way needs nothing).
Merged Merge(const std::string& file, const Settings& loaded, const Settings& now);

}  // namespace console::settings
