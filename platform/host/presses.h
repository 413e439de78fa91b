// SPDX-License-Identifier: GPL-2.0-or-later
// What the game sees of the player's presses in the ports with a player (the window and
// the page): every press reaches it for at least one whole pass of its reads. The game
// reads its buttons one at a time on successive vertical blanks (its loop reads RIGHT,
// LEFT and UP, one a blank), so a tap let go before the read that takes its button
// would be lost; at a slow game speed a blank lasts long enough for most taps to be,
// and a tap made while the console holds would count at one step alone. So a button
// pressed, even if let go before the next blank, is shown to the game until it has read
// the controller kPassReads times since, or for as long as it is held, whichever is
// longer. Reads, not blanks, are counted: blanks that pass with no read (the game busy
// drawing, or the console woken late by a busy host, its blanks passing in one go)
// would otherwise use the press up unseen. While the console holds, blanks come only
// with steps: the pass is counted in steps. A press the game never reads (it has ended)
// is let go after kUnreadBlanks blanks.
//
// The port's thread publishes what the player holds (PublishHeld), the console's samples
// it at each blank (ShownAtBlank): a plain record, its shared words atomic. Scripts and
// recordings are not stretched again: a recording holds what ShownAtBlank gave the
// game, so a headless run of it replays exactly what the game saw.
#pragma once
#include <atomic>
#include <cstdint>

namespace console::host {

// The reads of the game's longest pass between two presses it can take.
constexpr int kPassReads = 3;
// The blanks a press stays shown at most while the game reads nothing (its longest
// animation between two reads takes 36).
constexpr int kUnreadBlanks = 60;

struct Presses {
    std::atomic<uint32_t> held{0};     // the buttons the game may see now (the port's)
    std::atomic<uint32_t> pressed{0};  // pressed since the last blank, let go or not
    // The console's: for each button, the reads a press still waits for, and the
    // blanks it has been shown.
    uint8_t reads[32] = {};
    uint8_t blanks[32] = {};
};

// A run's start: nothing held, nothing pressed.
void ResetPresses(Presses& presses);
// The port's thread: the buttons the game may see now (what the shell lets through);
// those that were not before are presses.
void PublishHeld(Presses& presses, uint32_t visible);
// The port's thread: these buttons were pressed now, though what it reads as held may
// already have them let go (a key's press and release taken in one go): they count as
// pressed all the same.
void NotePressed(Presses& presses, uint32_t buttons);
// The console's thread, at a vertical blank: the buttons the game sees at it.
// `lastRead`: the game read the sample of the blank before.
uint32_t ShownAtBlank(Presses& presses, bool lastRead);
// The console's thread: a press is still to be shown at a coming blank.
bool PressPending(const Presses& presses);

}  // namespace console::host
