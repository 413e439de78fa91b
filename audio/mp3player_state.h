// SPDX-License-Identifier: GPL-2.0-or-later
// The music player's insides, for its tests only: a read-only view of the module
// state, the sample conversion, a reset to the state at program start and the mark of
// an unrecoverable error.
// The game includes mp3player.h alone.
#pragma once
#include <mad.h>

// Pairs the carry-over buffer holds: the longest frame less one pair is the most a
// frame can leave behind.
constexpr int kMP3CarryPairs = 1152;

struct MP3PlayerState {
    int isPlaying;
    int eos;
    int myChannel;
    const unsigned char* ptr;
    int size;
    const mad_stream* Stream;
    mad_timer_t Timer;
    const short* OutputBuffer;  // kMP3CarryPairs pairs, left then right
    int samplesInOutput;
    int FrameCount;
    int Status;
};

// A copy of the scalars and pointers to the rest.
MP3PlayerState MP3_State(void);
// Releases the tune and the decoder and zeroes every item, as at program start.
// The channel callback is left as it is.
void MP3_ResetState(void);
// Leaves the player as an unrecoverable decoding error does (Status 1, stopped). With
// a tune loaded the one such error is the decoder running out of memory, which a test
// cannot bring about.
void MP3_MarkUnrecoverableError(void);

// One decoder sample (28 fraction bits) as a signed 16-bit sample: 32767 from 1.0 up,
// -32767 from -1.0 down, and in between shifted to 15 fraction bits (toward minus
// infinity, so values just above -1.0 give -32768).
short MadFixedToSshort(mad_fixed_t x);
