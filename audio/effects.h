// SPDX-License-Identifier: GPL-2.0-or-later
// Sound effects: short mono WAV samples loaded and mixed by MikMod, whose output
// fills audio channel 0. Rests on MikMod 3.3 and the audio channel library.
#pragma once

struct SAMPLE;  // MikMod's loaded sample (mikmod.h)

// One loaded sound. The caller owns the handle; the handle owns its sample.
struct SoundEffect {
    SAMPLE* sample;  // null when the file could not be loaded
    int voice;       // the mixer voice of the last WAV_Play; -1 before the first
    int panning;     // 0 full left, 128 centre, 255 full right
    int volume;      // 0 silent to 255
};

// Sets up MikMod and starts its output, which brings up the audio channel library
// and takes channel 0. Must run before WAV_Load and before the music starts.
void WAV_Init(void);
// Loads a mono RIFF WAVE file. Null only when the handle cannot be allocated; a file
// that cannot be loaded gives a handle with a null sample.
SoundEffect* WAV_Load(const char* filename);
// Plays the sound once from its start at the handle's volume and panning.
void WAV_Play(SoundEffect* handle);
// Volume (0..255) and panning (0..255) for later plays; out-of-range values are
// limited. A sound already playing keeps its own.
void WAV_SetVolume(SoundEffect* handle, int volume);
void WAV_SetPan(SoundEffect* handle, int pan);
// Stops the sound's last play if it is still on its voice.
void WAV_Stop(SoundEffect* handle);
// Silences the sound's plays and releases its sample and the handle.
void WAV_Unload(SoundEffect* handle);
// Stops MikMod and with it the audio channel library (all four channels).
void WAV_End(void);
// MikMod's error handler: three lines on standard output (critical flag, error
// number, MikMod's text for it).
void the_mikmod_error_handler(void);
