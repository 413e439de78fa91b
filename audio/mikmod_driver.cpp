// SPDX-License-Identifier: GPL-2.0-or-later
// MikMod's output driver onto the audio channel library. Starting the driver starts
// the library and takes channel 0, whose callback pulls each block from MikMod's
// software mixer. Rests on MikMod 3.3's VC_* mixer and pspaudiolib.h.
#include "mikmod_driver.h"

#include <cstring>

#include "pspaudiolib.h"

namespace {

constexpr int kMixChannel = 0;
constexpr ULONG kBytesPerFrame = 4;  // 16-bit stereo

// Set while MikMod's output is on. Written by PlayStart/PlayStop on the thread
// that calls MikMod, read by the channel callback; the one-processor kernel
// orders the two, as it does for the mixer's voices.
int playing = 0;

// Channel 0's callback: one block of mixed 16-bit stereo while output is on,
// silence while it is off. It takes no MikMod lock: MikMod_Init and MikMod_Exit
// hold that lock while they reach platform calls that give the processor away,
// so waiting for it here would wait for ever. The VC_* mixer takes none itself.
void MixCallback(void* buffer, unsigned int frames, void*) {
    const ULONG bytes = frames * kBytesPerFrame;
    ULONG written = 0;
    if (playing) written = VC_WriteBytes(static_cast<SBYTE*>(buffer), bytes);
    if (written < bytes) std::memset(static_cast<char*>(buffer) + written, 0, bytes - written);
}

BOOL IsPresent(void) { return 1; }

// Starts the software mixer in 16-bit stereo, then the audio channel library with
// the mixer's callback on channel 0.
int Init(void) {
    md_mode |= DMODE_16BITS | DMODE_STEREO | DMODE_SOFT_SNDFX;
    md_mode &= ~DMODE_FLOAT;
    if (VC_Init()) return 1;
    pspAudioInit();  // without hardware channels the mix just goes nowhere
    pspAudioSetChannelCallback(kMixChannel, MixCallback, nullptr);
    return 0;
}

// Ends the channel library (its threads and hardware channels), then the mixer.
void Exit(void) {
    pspAudioEndPre();
    pspAudioEnd();
    VC_Exit();
}

// Output on: the mixer is ready before the callback starts pulling from it.
int PlayStart(void) {
    int result = VC_PlayStart();
    playing = 1;
    return result;
}

// Output off: the callback stops pulling before the mixer stops.
void PlayStop(void) {
    playing = 0;
    VC_PlayStop();
}

// The callback pulls the mix, so MikMod_Update has nothing to push.
void Update(void) {}
void Pause(void) {}

}  // namespace

MDRIVER drv_pspaudio = {
    nullptr,                                  // next
    "PSP audio channels",                     // Name
    "Tumblerwerk audio channel driver v1.0",  // Version
    0,                                        // HardVoiceLimit
    255,                                      // SoftVoiceLimit
    "pspaudio",                               // Alias
    nullptr,                                  // CmdLineHelp
    nullptr,                                  // CommandLine
    IsPresent,
    VC_SampleLoad,
    VC_SampleUnload,
    VC_SampleSpace,
    VC_SampleLength,
    Init,
    Exit,
    nullptr,  // Reset: MikMod then does Exit and Init
    VC_SetNumVoices,
    PlayStart,
    PlayStop,
    Update,
    Pause,
    VC_VoiceSetVolume,
    VC_VoiceGetVolume,
    VC_VoiceSetFrequency,
    VC_VoiceGetFrequency,
    VC_VoiceSetPanning,
    VC_VoiceGetPanning,
    VC_VoicePlay,
    VC_VoiceStop,
    VC_VoiceStopped,
    VC_VoiceGetPosition,
    VC_VoiceRealVolume,
};
