// SPDX-License-Identifier: GPL-2.0-or-later
// The audio hardware's side facing the clock: eight channels, each holding at most
// one queued block, taken every 1024 pairs and mixed into the console's output.
#pragma once
#include "console.h"

namespace console::audiohw {
void Boot();
void Halt();
// At an audio period: the period that has just played whole (null before the first),
// then the next one, mixed from every channel's blocks (1024 stereo pairs each).
const int16_t* Played();
// At the end: how many pairs of the period playing (Played()) have played so far.
int PairsPlayed();
const int16_t* MixNext();
}  // namespace console::audiohw
