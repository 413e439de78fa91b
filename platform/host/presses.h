// SPDX-License-Identifier: GPL-2.0-or-later
// What the game sees of the player's presses in the ports with a player (the window and
// the page): every press reaches it for at least one whole pass of its reads. The game
// reads its buttons one at a time on successive vertical blanks (its loop reads RIGHT,
// LEFT and UP, one a blank), so a tap let go before the read that takes its button
// would be lost; at a slow game speed a blank lasts long enough for most taps to be,
// and a tap made while the console holds would count at one step alone. So a button
// pressed, even if let go before the next blank, is shown to the game at the next
// kPassBlanks blanks it waits for, or for as long as it is held, whichever is longer.
// Blanks the game does not wait for are not counted: a console woken late by a busy
// host passes the blanks it missed in one go, and the game, woken by the first, runs
// only after the last, so those between would use the press up unseen. (Counting the
// game's reads instead would keep a press through the pick's travel, which reads
// nothing, and hand it to the next pass: one tap, two moves.) While the console holds,
// blanks come only with steps: the pass is counted in steps. A press no blank is
// awaited for (the game has ended) is let go after kUnawaitedBlanks blanks.
//
// The port's thread publishes what the player holds (PublishHeld), the console's samples
// it at each blank (ShownAtBlank): a plain record, its shared words atomic. Scripts and
// recordings are not stretched again: a recording holds what ShownAtBlank gave the
// game, so a headless run of it replays exactly what the game saw.
#pragma once
#include <atomic>
#include <cstdint>

namespace console::host {

// The blanks of the game's pass of reads between two presses it can take.
constexpr int kPassBlanks = 3;
// The blanks a press stays shown at most while none of them is awaited.
constexpr int kUnawaitedBlanks = 60;

struct Presses {
    std::atomic<uint32_t> held{0};     // the buttons the game may see now (the port's)
    std::atomic<uint32_t> pressed{0};  // pressed since the last blank, let go or not
    // The console's: for each button, the awaited blanks a press is still to be shown
    // at, and the blanks it has been shown at.
    uint8_t awaited[32] = {};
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
// `awaited`: a thread of the game waits for this blank (Backend::sampleButtons).
uint32_t ShownAtBlank(Presses& presses, bool awaited);
// The console's thread: a press is still to be shown at a coming blank.
bool PressPending(const Presses& presses);

}  // namespace console::host
