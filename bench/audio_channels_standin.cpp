// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in for the audio channel library (pspaudiolib.h) in the audio benchmarks:
// linked ahead of the platform library, it replaces the channel threads with a table
// of callbacks that the benchmark calls itself. Rests on pspaudiolib.h only.
#include "audio_channels_standin.h"

namespace {

psp_audio_channelinfo channels[PSP_NUM_AUDIO_CHANNELS];

bool Valid(int channel) { return channel >= 0 && channel < PSP_NUM_AUDIO_CHANNELS; }

}  // namespace

int pspAudioInit(void) {
    for (psp_audio_channelinfo& c : channels) c = {};
    return 0;
}

void pspAudioEndPre(void) {}

void pspAudioEnd(void) {
    for (psp_audio_channelinfo& c : channels) c.callback = nullptr;
}

void pspAudioSetVolume(int channel, int left, int right) {
    if (Valid(channel)) channels[channel].volumeleft = left, channels[channel].volumeright = right;
}

void pspAudioSetChannelCallback(int channel, pspAudioCallback_t callback, void* pdata) {
    if (Valid(channel)) channels[channel].callback = callback, channels[channel].pdata = pdata;
}

namespace twbench {

pspAudioCallback_t ChannelCallback(int channel) { return Valid(channel) ? channels[channel].callback : nullptr; }
void* ChannelData(int channel) { return Valid(channel) ? channels[channel].pdata : nullptr; }

}  // namespace twbench
