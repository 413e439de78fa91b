// SPDX-License-Identifier: GPL-2.0-or-later
// What the player reads about the keys, made from the one table (keys.h): the window's
// F1 help, the page's keys line and touch pad (as JSON), and the manual page's KEYS
// section. A key added to the table shows in all of them.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "host/keys.h"

namespace console::host {

// A key's label as the player's keyboard prints it, from its place ("KeyZ" -> "Y" on
// a German keyboard); the window asks SDL.
using LabelOf = std::function<std::string(const std::string& code)>;

// The F1 help's lines on the keys of a port: the console buttons with the keys bound
// to them, a blank line, then the port's own keys, a few a line.
std::vector<std::string> HelpKeyLines(const Bindings& bindings, const LabelOf& labelOf, uint8_t port);

// The page's keys: the keys line and the touch pad's buttons, as JSON:
//   { "line": [ {"keys": [{"code": "KeyZ", "label": "Z"}], "text": "cross"}, ... ],
//     "pad":  [ {"name": "cross", "button": "CROSS", "label": "\u2715", "text": "Cross",
//                "codes": ["KeyZ"]}, ..., {"name": "leave", ...}, {"name": "quit", ...},
//               {"name": "back", ...} ] }
// A line item with an empty code is a label alone ("Arrows"); a pad button's codes
// leave out the table's twins (a touch sends each key once). Made once; the pointer
// stays valid.
const char* KeyTableJson();

// The manual page's KEYS section, in roff, from its ".SH KEYS" line on.
std::string ManualKeys();

// What the texts on the keys and the settings (setting_table.h) are made with: parts
// joined with `between`, a text as a JSON string, and text for roff (a minus as a
// minus, never a hyphen).
std::string Joined(const std::vector<std::string>& parts, const char* between);
std::string Quoted(const std::string& text);
std::string Roff(const std::string& text);

}  // namespace console::host
