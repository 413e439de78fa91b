// SPDX-License-Identifier: GPL-2.0-or-later
// The audio hardware: eight channels mixed into one 16-bit stereo 44100 Hz stream.
#pragma once
#include "psptypes.h"

#define PSP_AUDIO_CHANNEL_MAX 8
#define PSP_AUDIO_NEXT_CHANNEL (-1)
#define PSP_AUDIO_VOLUME_MAX 0x8000
#define PSP_AUDIO_SAMPLE_MIN 64
#define PSP_AUDIO_SAMPLE_MAX 65472
#define PSP_AUDIO_SAMPLE_ALIGN(s) (((s) + 63) & ~63)

enum PspAudioFormats {
    PSP_AUDIO_FORMAT_STEREO = 0,
    PSP_AUDIO_FORMAT_MONO = 0x10,
};

// Reserves a channel (channel -1: any free one); returns its number, negative on failure.
int sceAudioChReserve(int channel, int samplecount, int format);
int sceAudioChRelease(int channel);
// Queues one block; blocks while the channel still holds one. Volumes 0..0x8000.
int sceAudioOutputPannedBlocking(int channel, int leftvol, int rightvol, void* buffer);
int sceAudioOutputBlocking(int channel, int vol, void* buffer);
