// SPDX-License-Identifier: GPL-2.0-or-later
// The music player: one MP3 tune held whole in memory, decoded with libmad block by
// block inside the callback of one audio channel, and started again when it runs out.
// Rests on libmad and on the console's audio channel library, files and display.
#pragma once

// Takes over audio channel `channel` (the channel library must already be running)
// and sets up the decoder; the player is silent until MP3_Play.
void MP3_Init(int channel);
// Reads the whole file into memory, replacing any tune loaded before. 1 when loaded,
// 0 when the file cannot be opened or held; the player is left not playing.
int MP3_Load(const char* path);
// 1 when playing starts, 0 when it was already playing. With no tune (none loaded, or
// released) the blocks are silent until one is loaded.
int MP3_Play(void);
// Toggles between playing and not playing.
void MP3_Pause(void);
// Stops playing; the decoding position and the decoded pairs not yet heard are kept,
// so MP3_Play goes on where the music stood. Always 1.
int MP3_Stop(void);
// 1 once the decoder has used up the tune since the last MP3_Load (it then plays on
// from the start by itself), else 0.
int MP3_EndOfStream(void);
// Writes the decoded time as "HH:MM:SS" into dest (9 bytes below 100 hours).
void MP3_GetTimeString(char* dest);
// Releases the tune and the decoder's memory; call while not playing.
void MP3_FreeTune(void);
// Stops, gives the channel back and releases as MP3_FreeTune.
void MP3_End(void);

// The channel callback: fills `block` with n stereo pairs of signed 16-bit samples.
void MP3Callback(void* block, unsigned int n, void* userData);
