// SPDX-License-Identifier: GPL-2.0-or-later
// The audio channel library: four channels, each fed by a callback on its own
// thread ("audiot0".."audiot3", priority 18), one block of 1024 stereo frames at a time.
#pragma once
#include "psptypes.h"

#define PSP_NUM_AUDIO_CHANNELS 4
#define PSP_NUM_AUDIO_SAMPLES 1024
#define PSP_VOLUME_MAX 0x8000

typedef void (*pspAudioCallback_t)(void* buf, unsigned int reqn, void* pdata);

struct psp_audio_channelinfo {
    int threadhandle;
    int handle;
    int volumeleft;
    int volumeright;
    pspAudioCallback_t callback;
    void* pdata;
};

int pspAudioInit(void);
void pspAudioEndPre(void);
void pspAudioEnd(void);
void pspAudioSetVolume(int channel, int left, int right);
void pspAudioSetChannelCallback(int channel, pspAudioCallback_t callback, void* pdata);
