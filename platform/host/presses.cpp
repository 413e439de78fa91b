// SPDX-License-Identifier: GPL-2.0-or-later
// Every press shown to the game for a whole pass of its reads (see presses.h).
#include "host/presses.h"

#include <algorithm>
#include <iterator>

namespace console::host {

// Stretches short presses across blanks. The port's thread sets the held buttons and gathers new
// presses in an atomic word; the console's thread takes that word at each blank and counts every
// button's press down in plain arrays.
void ResetPresses(Presses& presses) {
    presses.held = 0;
    presses.pressed = 0;
    std::fill(std::begin(presses.awaited), std::end(presses.awaited), 0);
    std::fill(std::begin(presses.blanks), std::end(presses.blanks), 0);
}

// Only buttons going from up to down are gathered: with 01 held, publishing 11 adds 10.
void PublishHeld(Presses& presses, uint32_t visible) {
    const uint32_t before = presses.held.exchange(visible);
    presses.pressed.fetch_or(visible & ~before);
}

void NotePressed(Presses& presses, uint32_t buttons) { presses.pressed.fetch_or(buttons); }

uint32_t ShownAtBlank(Presses& presses, bool awaited) {
    const uint32_t pressed = presses.pressed.exchange(0);
    uint32_t shown = presses.held.load() | pressed;
    for (int bit = 0; bit < 32; bit++) {
        uint8_t& left = presses.awaited[bit];
        uint8_t& blanks = presses.blanks[bit];
        if (pressed & (1u << bit)) {
            left = kPassBlanks;
            blanks = 0;
        }
        if (left == 0) continue;
        // This blank counts too, so a tap shows at three awaited blanks. Unawaited, it shows at 60
        // and is dropped at the 61st.
        if (++blanks > kUnawaitedBlanks) {
            left = 0;
            continue;
        }
        shown |= 1u << bit;
        if (awaited) left--;
    }
    return shown;
}

bool PressPending(const Presses& presses) {
    return presses.pressed.load() != 0 ||
           std::any_of(std::begin(presses.awaited), std::end(presses.awaited), [](uint8_t left) { return left > 0; });
}

}  // namespace console::host
