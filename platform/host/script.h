// SPDX-License-Identifier: GPL-2.0-or-later
// Controller scripts of the headless back-end: each line "FRAME BUTTON..." holds those
// buttons from vertical blank FRAME on, until the next line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "console.h"

namespace console::script {

using Line = ScriptLine;

// Parses a script; on a fault returns false with "FILE:LINE: what is wrong" in error.
bool Parse(const std::string& path, const std::string& text, std::vector<Line>* lines, std::string* error);
// Reads a script file once (it may be a pipe) and parses it; a folder is refused.
bool Load(const std::string& path, std::vector<Line>* lines, std::string* error);
// The button names, in the order of their bits.
const char* ButtonName(uint32_t bit);
// The bit of a button name (as ButtonName gives it), 0 for none.
uint32_t ButtonBit(const std::string& name);
// One script line holding `buttons` from vertical blank `frame` on, newline included:
// "120 LEFT CROSS", or "120 -" for none.
std::string FormatLine(uint64_t frame, uint32_t buttons);

}  // namespace console::script
