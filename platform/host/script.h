// SPDX-License-Identifier: GPL-2.0-or-later
// Controller scripts: each line "FRAME BUTTON..." holds those buttons from vertical
// blank FRAME on, until the next line. The headless back-end plays them (Player); the
// window writes what is played in it as one (Recorder, Recording: --record).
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

// A script played at the vertical blanks.
struct Player {
    std::vector<Line> lines;
    size_t current = 0;    // the line in force
    bool started = false;  // a line has come into force
};
// The buttons of the line in force at this vertical blank; HOME only at the blank where
// its line comes into force (one leave, not one per blank).
uint32_t Play(Player& player, uint64_t vblank);

// The buttons sampled at the vertical blanks, as script lines: the headless run of the
// script shows the same frames at the same blanks.
struct Recorder {
    std::string lines;
    uint32_t last = 0;  // the buttons of the last line
};
// At a vertical blank, the buttons sampled: a line when they changed.
void Record(Recorder& recorder, uint64_t vblank, uint32_t buttons);
// The script to write at `path`: a line saying how to play it, the lines, and HOME at
// blank `leftAt` when the game was left from outside it (0: it was not).
std::string Recorded(const Recorder& recorder, const std::string& path, uint64_t leftAt);

// --record FILE: the buttons the console sampled in a windowed game, written as a
// script at the end.
struct Recording {
    std::string path;   // empty: not recording
    Recorder recorder;  // touched at vertical blanks only (the processor), then at the end
};
// At a vertical blank, the buttons sampled: kept when recording.
void RecordSample(Recording& recording, uint64_t vblank, uint32_t buttons);
// Writes the script whole at the recording's path (see Recorded for `leftAt`), and says
// in one line that it did, or why not. Nothing when not recording.
void WriteRecording(const Recording& recording, uint64_t leftAt);

}  // namespace console::script
