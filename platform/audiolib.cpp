// SPDX-License-Identifier: GPL-2.0-or-later
// The audio channel library: four channels, each fed by a callback on its own thread
// ("audiot0".."audiot3", priority 18) one block of 1024 stereo pairs at a time.
// Rests on the public kernel and audio hardware calls only (pspkernel.h, pspaudio.h).
#include "pspaudiolib.h"

#include <cstring>

#include "pspaudio.h"
#include "pspkernel.h"

namespace {

constexpr int kThreadPriority = 0x12;
constexpr int kThreadStackBytes = 0x10000;
constexpr int kBlockBytes = PSP_NUM_AUDIO_SAMPLES * 2 * static_cast<int>(sizeof(short));
// How long pspAudioEnd waits for a channel thread to finish its last block, in
// 1 ms steps: far more than the two blocks (about 46 ms) a thread can still need.
constexpr int kEndWaitSteps = 2000;
constexpr SceUInt kEndWaitStepMicroseconds = 1000;

// Shared with the channel threads as plain words: the one-processor kernel runs a
// channel thread only while the caller waits inside a platform call, and every
// hand-over of the processor orders the stores before it.
int audio_ready = 0;      // output allowed
int audio_terminate = 0;  // the channel threads must end
psp_audio_channelinfo channels[PSP_NUM_AUDIO_CHANNELS];
// Per channel two blocks, filled and output in turn.
alignas(64) short audio_sndbuf[PSP_NUM_AUDIO_CHANNELS][2][PSP_NUM_AUDIO_SAMPLES][2];

bool ValidChannel(int channel) { return channel >= 0 && channel < PSP_NUM_AUDIO_CHANNELS; }

// Hands one block to the channel's hardware channel, volumes capped at full; refused
// (-1) while output is not allowed.
int OutputBlock(int channel, int left, int right, void* block) {
    if (!audio_ready || !ValidChannel(channel)) return -1;
    if (left > PSP_VOLUME_MAX) left = PSP_VOLUME_MAX;
    if (right > PSP_VOLUME_MAX) right = PSP_VOLUME_MAX;
    return sceAudioOutputPannedBlocking(channels[channel].handle, left, right, block);
}

// The body of a channel thread: fill a block (the callback, or silence), output it,
// switch blocks; the blocking output paces the loop. Ends when told to terminate.
int ChannelThread(SceSize args, void* argp) {
    int channel = -1;
    if (args == sizeof(int) && argp) std::memcpy(&channel, argp, sizeof channel);
    int block = 0;
    while (!audio_terminate && ValidChannel(channel)) {
        void* buffer = audio_sndbuf[channel][block];
        pspAudioCallback_t callback = channels[channel].callback;
        if (callback)
            callback(buffer, PSP_NUM_AUDIO_SAMPLES, channels[channel].pdata);
        else
            std::memset(buffer, 0, kBlockBytes);
        OutputBlock(channel, channels[channel].volumeleft, channels[channel].volumeright, buffer);
        block ^= 1;
    }
    sceKernelExitThread(0);
    return 0;
}

// Removes a channel thread that has been told to terminate. The kernel deletes only
// a thread that has ended, so this waits (giving the processor away) until it has
// finished the block it may still be outputting.
void RemoveThread(int& thread) {
    if (thread < 0) return;
    for (int step = 0; step < kEndWaitSteps; ++step) {
        if (sceKernelDeleteThread(thread) != SCE_KERNEL_ERROR_NOT_DORMANT) break;
        sceKernelDelayThread(kEndWaitStepMicroseconds);
    }
    thread = -1;
}

void ReleaseHardware(int& handle) {
    if (handle < 0) return;
    sceAudioChRelease(handle);
    handle = -1;
}

}  // namespace

int pspAudioInit(void) {
    audio_ready = 0;
    audio_terminate = 0;
    for (psp_audio_channelinfo& c : channels) {
        c.threadhandle = -1;
        c.handle = -1;
        c.volumeleft = PSP_VOLUME_MAX;
        c.volumeright = PSP_VOLUME_MAX;
        c.callback = nullptr;
        c.pdata = nullptr;
    }

    // All four reservations are attempted; any failure gives back the others.
    bool failed = false;
    for (psp_audio_channelinfo& c : channels) {
        c.handle = sceAudioChReserve(PSP_AUDIO_NEXT_CHANNEL, PSP_NUM_AUDIO_SAMPLES,
                                     PSP_AUDIO_FORMAT_STEREO);
        if (c.handle < 0) failed = true;
    }
    if (failed) {
        for (psp_audio_channelinfo& c : channels) ReleaseHardware(c.handle);
        return -1;
    }

    audio_ready = 1;
    char name[] = "audiot0";
    for (int i = 0; i < PSP_NUM_AUDIO_CHANNELS; ++i) {
        name[6] = static_cast<char>('0' + i);
        channels[i].threadhandle = sceKernelCreateThread(name, ChannelThread, kThreadPriority,
                                                         kThreadStackBytes, 0, nullptr);
        if (channels[i].threadhandle < 0) {
            failed = true;
            break;
        }
        int channel = i;
        if (sceKernelStartThread(channels[i].threadhandle, sizeof channel, &channel) != 0) {
            failed = true;
            break;
        }
    }
    if (failed) {
        audio_terminate = 1;
        for (psp_audio_channelinfo& c : channels) RemoveThread(c.threadhandle);
        audio_ready = 0;
        return -1;
    }
    return 0;
}

void pspAudioEndPre(void) {
    audio_ready = 0;
    audio_terminate = 1;
}

void pspAudioEnd(void) {
    audio_ready = 0;
    audio_terminate = 1;
    // Threads first: a thread may still be outputting to its hardware channel.
    for (psp_audio_channelinfo& c : channels) RemoveThread(c.threadhandle);
    for (psp_audio_channelinfo& c : channels) ReleaseHardware(c.handle);
}

void pspAudioSetVolume(int channel, int left, int right) {
    if (!ValidChannel(channel)) return;
    channels[channel].volumeleft = left;
    channels[channel].volumeright = right;
}

// The callback is cleared before the user data changes, so a channel thread never
// calls the new callback with the old data.
void pspAudioSetChannelCallback(int channel, pspAudioCallback_t callback, void* pdata) {
    if (!ValidChannel(channel)) return;
    channels[channel].callback = nullptr;
    channels[channel].pdata = pdata;
    channels[channel].callback = callback;
}
