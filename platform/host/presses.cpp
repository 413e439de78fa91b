// SPDX-License-Identifier: GPL-2.0-or-later
// Every press shown to the game for a whole pass of its reads (see presses.h).
#include "host/presses.h"

#include <algorithm>
#include <iterator>

namespace console::host {

void ResetPresses(Presses& presses) {
    presses.held = 0;
    presses.pressed = 0;
    std::fill(std::begin(presses.reads), std::end(presses.reads), 0);
    std::fill(std::begin(presses.blanks), std::end(presses.blanks), 0);
}

void PublishHeld(Presses& presses, uint32_t visible) {
    const uint32_t before = presses.held.exchange(visible);
    presses.pressed.fetch_or(visible & ~before);
}

void NotePressed(Presses& presses, uint32_t buttons) { presses.pressed.fetch_or(buttons); }

uint32_t ShownAtBlank(Presses& presses, bool lastRead) {
    const uint32_t pressed = presses.pressed.exchange(0);
    uint32_t shown = presses.held.load() | pressed;
    for (int bit = 0; bit < 32; bit++) {
        uint8_t& reads = presses.reads[bit];
        uint8_t& blanks = presses.blanks[bit];
        if (reads > 0 && lastRead) reads--;  // the game read it at the blank before
        if (pressed & (1u << bit)) {
            reads = kPassReads;
            blanks = 0;
        }
        if (reads == 0) continue;
        if (++blanks > kUnreadBlanks) {
            reads = 0;
            continue;
        }
        shown |= 1u << bit;
    }
    return shown;
}

bool PressPending(const Presses& presses) {
    return presses.pressed.load() != 0 ||
           std::any_of(std::begin(presses.reads), std::end(presses.reads), [](uint8_t reads) { return reads > 0; });
}

}  // namespace console::host
