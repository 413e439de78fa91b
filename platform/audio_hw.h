// SPDX-License-Identifier: GPL-2.0-or-later
// The audio hardware's side facing the clock: eight channels, each holding at most
// one queued block, taken every 1024 pairs and mixed into the console's output.
#pragma once
#include "console.h"

namespace console::audiohw {
void Boot();

// A stretch of the hardware's mixed output: `count` stereo pairs (none: null, 0).
struct Stretch {
    const int16_t* pairs = nullptr;
    int count = 0;
};
// The channels are cleared; returns the part of the period playing at console time
// `now` that has played by then (for the capture), valid until the next Boot.
Stretch Halt(Ticks now);

// At an audio period, at console time `now`: the period that has just played whole
// (null before the first), and the next one, mixed from every channel's blocks
// (kPeriodPairs pairs each). Both stay valid until the next call.
struct Periods {
    const int16_t* played = nullptr;
    const int16_t* next = nullptr;
};
Periods NextPeriod(Ticks now);
}  // namespace console::audiohw
