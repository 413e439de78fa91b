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
// (kPeriodPairs pairs each). Both stay valid until the next call. soundStart: the pair
// of `next` at which a sound starts on the effects channel (kEffectsChannel), -1 when
// none does.
struct Periods {
    const int16_t* played = nullptr;
    const int16_t* next = nullptr;
    int soundStart = -1;
};
Periods NextPeriod(Ticks now);

// The channel the effects mixer feeds (the audio channel library's first, which the
// effects engine takes): where a sound starting is a sound effect starting.
constexpr int kEffectsChannel = 0;

// Where a sound starts in a channel's output, followed from one stretch to the next:
// a pair that is not silent after at least kQuietPairs silent pairs (or after none at
// all, the channel's beginning). A sound's own zero crossings are shorter than that.
constexpr int kQuietPairs = kAudioRate / 100;  // 10 ms
struct Onsets {
    int quiet = kQuietPairs;  // silent pairs just before the next stretch
};
// The first pair of `count` pairs (left, right) at which a sound starts, or -1.
int SoundStart(Onsets& onsets, const int16_t* pairs, int count);
}  // namespace console::audiohw
