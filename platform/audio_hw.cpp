// SPDX-License-Identifier: GPL-2.0-or-later
// The audio hardware: eight channels, reserved and released by the program; each
// plays one block while it holds at most one more queued. A blocking output queues its
// block and waits while the channel still holds it, that is until the hardware takes it
// to play: a channel thread is paced by the hardware, one block ahead of what is heard.
// Every 1024 pairs the hardware mixes the channels at their volumes (0x8000 = full) into one
// 16-bit stereo stream at 44100 Hz, saturating, for the back-end and the WAV capture.
#include <algorithm>
#include <cstring>
#include <vector>

#include "audio_hw.h"
#include "kernel.h"
#include "pspaudio.h"

namespace console {
namespace {

using kernel::Lock;

// Error codes of the audio calls.
constexpr int kErrNotReserved = int(0x80260002);
constexpr int kErrBadChannel = int(0x80260003);
constexpr int kErrNoChannel = int(0x80260008);
constexpr int kErrBadSize = int(0x80260004);
constexpr int kErrBadFormat = int(0x80260005);

struct Block {
    std::vector<int16_t> samples;  // interleaved stereo (mono doubled when queued)
    int pairs = 0;
    int volumeLeft = 0;
    int volumeRight = 0;
    bool silent = false;  // adds nothing to the mix: all zero, or at volume zero
};

struct Channel {
    bool reserved = false;
    int blockPairs = 0;
    bool mono = false;
    Block playing;  // pairs [position, playing.pairs) still to play
    int position = 0;
    bool hasQueued = false;
    Block queued;
    uint64_t taken = 0;  // blocks taken from the queue so far
    kernel::WaitQueue writers;
};

// A channel that falls silent mid-wave (its blocks run out, or it is released while it
// plays) fades from its last value to zero over a few milliseconds instead of jumping
// there, which the ear hears as a click.
constexpr int kFadePairs = kAudioRate * 5 / 1000;  // 5 ms

struct Tail {
    int32_t last[2] = {};  // the channel's last contribution to the mix, left and right
    int32_t from[2] = {};  // where the fade started
    int remaining = 0;     // pairs of the fade still to mix
};

struct Hardware {
    Channel channels[PSP_AUDIO_CHANNEL_MAX];
    Tail tails[PSP_AUDIO_CHANNEL_MAX];  // kept when a channel is released
    // The mix now playing and the one before it, in turns: the one that has played
    // stays whole while the next is mixed.
    int16_t periods[2][kPeriodPairs * 2] = {};
    int playing = 0;  // which of the two plays now
    bool periodValid = false;
    Ticks periodStart = 0;
    // The effects channel's own part of the period being mixed, unscaled (zero where it
    // plays nothing or a silent block), and where its sounds start.
    int16_t effects[kPeriodPairs * 2] = {};
    audiohw::Onsets effectsOnsets;
};

Hardware gHw;

// Mixes a channel's fade into pairs [f, kPeriodPairs) of sum, starting one when
// the channel has just fallen silent.
void MixFade(Tail& tail, int32_t* sum, int f) {
    if (f >= kPeriodPairs) return;
    if (tail.remaining == 0 && (tail.last[0] != 0 || tail.last[1] != 0)) {
        tail.from[0] = tail.last[0];
        tail.from[1] = tail.last[1];
        tail.last[0] = tail.last[1] = 0;
        tail.remaining = kFadePairs;
    }
    for (; f < kPeriodPairs && tail.remaining > 0; f++, tail.remaining--) {
        sum[f * 2] += tail.from[0] * tail.remaining / (kFadePairs + 1);
        sum[f * 2 + 1] += tail.from[1] * tail.remaining / (kFadePairs + 1);
    }
}

// Adds n pairs of src at the volumes given to sum. The usual case, both sides at one
// volume, is one run over the interleaved samples that the compiler vectorises; at full
// volume a sample adds itself.
void MixSpan(int32_t* sum, const int16_t* src, int n, int vl, int vr) {
    if (vl == vr && vl == PSP_AUDIO_VOLUME_MAX) {
        for (int i = 0; i < n * 2; i++) sum[i] += src[i];
    } else if (vl == vr) {
        for (int i = 0; i < n * 2; i++) sum[i] += (src[i] * vl) >> 15;
    } else {
        for (int i = 0; i < n; i++) {
            sum[i * 2] += (src[i * 2] * vl) >> 15;
            sum[i * 2 + 1] += (src[i * 2 + 1] * vr) >> 15;
        }
    }
}

// Mixes the next period from every channel's blocks, taking queued blocks as the
// playing ones run out (which lets their writers go on).
void MixPeriod(int16_t* out) {
    int32_t sum[kPeriodPairs * 2] = {};
    std::memset(gHw.effects, 0, sizeof gHw.effects);
    for (int c = 0; c < PSP_AUDIO_CHANNEL_MAX; c++) {
        Channel& ch = gHw.channels[c];
        Tail& tail = gHw.tails[c];
        if (!ch.reserved) {
            MixFade(tail, sum, 0);
            continue;
        }
        int f = 0;
        while (f < kPeriodPairs) {
            if (ch.position >= ch.playing.pairs) {
                if (!ch.hasQueued) break;
                std::swap(ch.playing, ch.queued);
                ch.hasQueued = false;
                ch.taken++;
                ch.position = 0;
                kernel::WakeAll(ch.writers);
                continue;
            }
            int n = std::min(kPeriodPairs - f, ch.playing.pairs - ch.position);
            const int16_t* src = ch.playing.samples.data() + ch.position * 2;
            const int vl = ch.playing.volumeLeft, vr = ch.playing.volumeRight;
            if (c == audiohw::kEffectsChannel && n > 0 && !ch.playing.silent)
                std::memcpy(gHw.effects + f * 2, src, size_t(n) * 2 * sizeof(int16_t));
            if (n > 0 && ch.playing.silent) {
                tail.last[0] = tail.last[1] = 0;
                tail.remaining = 0;  // playing again: any fade is over
            } else if (n > 0) {
                MixSpan(sum + f * 2, src, n, vl, vr);
                tail.last[0] = (src[(n - 1) * 2] * vl) >> 15;
                tail.last[1] = (src[(n - 1) * 2 + 1] * vr) >> 15;
                tail.remaining = 0;  // playing again: any fade is over
            }
            f += n;
            ch.position += n;
        }
        MixFade(tail, sum, f);
    }
    for (int i = 0; i < kPeriodPairs * 2; i++) out[i] = int16_t(std::clamp(sum[i], -32768, 32767));
}

Channel* ReservedChannel(int channel) {
    if (channel < 0 || channel >= PSP_AUDIO_CHANNEL_MAX) return nullptr;
    Channel& ch = gHw.channels[channel];
    return ch.reserved ? &ch : nullptr;
}

}  // namespace

namespace audiohw {

int SoundStart(Onsets& onsets, const int16_t* pairs, int count) {
    int start = -1;
    for (int i = 0; i < count; i++) {
        if (pairs[i * 2] == 0 && pairs[i * 2 + 1] == 0) {
            if (onsets.quiet < kQuietPairs) onsets.quiet++;
            continue;
        }
        if (onsets.quiet >= kQuietPairs && start < 0) start = i;
        onsets.quiet = 0;
    }
    return start;
}

void Boot() {
    for (Channel& ch : gHw.channels) ch = Channel();
    for (Tail& tail : gHw.tails) tail = Tail();
    gHw.playing = 0;
    gHw.periodValid = false;
    gHw.periodStart = 0;
    gHw.effectsOnsets = Onsets();
}

Stretch Halt(Ticks now) {
    for (Channel& ch : gHw.channels) ch = Channel();
    if (!gHw.periodValid) return {};
    Ticks played = now - gHw.periodStart;
    return {gHw.periods[gHw.playing], int(std::clamp<Ticks>(played / kPairTicks, 0, kPeriodPairs))};
}

Periods NextPeriod(Ticks now) {
    Periods periods;
    if (gHw.periodValid) periods.played = gHw.periods[gHw.playing];
    gHw.playing ^= 1;
    MixPeriod(gHw.periods[gHw.playing]);
    gHw.periodValid = true;
    gHw.periodStart = now;
    periods.next = gHw.periods[gHw.playing];
    periods.soundStart = SoundStart(gHw.effectsOnsets, gHw.effects, kPeriodPairs);
    return periods;
}

}  // namespace audiohw

}  // namespace console

using namespace console;

int sceAudioChReserve(int channel, int samplecount, int format) {
    Lock lock = kernel::Enter();
    if (samplecount < PSP_AUDIO_SAMPLE_MIN || samplecount > PSP_AUDIO_SAMPLE_MAX || samplecount % 64 != 0)
        return kErrBadSize;
    if (format != PSP_AUDIO_FORMAT_STEREO && format != PSP_AUDIO_FORMAT_MONO) return kErrBadFormat;
    if (channel >= PSP_AUDIO_CHANNEL_MAX || channel < PSP_AUDIO_NEXT_CHANNEL) return kErrBadChannel;
    if (channel == PSP_AUDIO_NEXT_CHANNEL) {
        for (int i = 0; i < PSP_AUDIO_CHANNEL_MAX && channel < 0; i++)
            if (!gHw.channels[i].reserved) channel = i;
        if (channel < 0) return kErrNoChannel;
    } else if (gHw.channels[channel].reserved) {
        return kErrNoChannel;
    }
    Channel& ch = gHw.channels[channel];
    ch = Channel();
    ch.reserved = true;
    ch.blockPairs = samplecount;
    ch.mono = (format == PSP_AUDIO_FORMAT_MONO);
    Trace("audio", "%d reserve", channel);
    return channel;
}

int sceAudioChRelease(int channel) {
    Lock lock = kernel::Enter();
    Channel* ch = ReservedChannel(channel);
    if (!ch) return kErrNotReserved;
    kernel::WakeAll(ch->writers);  // a writer still waiting finds the channel gone
    *ch = Channel();
    Trace("audio", "%d release", channel);
    return 0;
}

int sceAudioOutputPannedBlocking(int channel, int leftvol, int rightvol, void* buffer) {
    Lock lock = kernel::Enter();
    Channel* ch = ReservedChannel(channel);
    if (!ch) return kErrNotReserved;
    if (leftvol < 0 || rightvol < 0 || leftvol > 0xFFFF || rightvol > 0xFFFF) return -1;
    while (ch->hasQueued) {
        kernel::Block(lock, &ch->writers);
        ch = ReservedChannel(channel);
        if (!ch) return kErrNotReserved;
    }
    Block& b = ch->queued;
    const int pairs = ch->blockPairs;
    b.pairs = pairs;
    b.volumeLeft = std::min(leftvol, PSP_AUDIO_VOLUME_MAX);
    b.volumeRight = std::min(rightvol, PSP_AUDIO_VOLUME_MAX);
    b.samples.resize(size_t(b.pairs) * 2);
    const int16_t* src = static_cast<const int16_t*>(buffer);
    if (!src) {
        std::fill(b.samples.begin(), b.samples.end(), 0);
    } else if (ch->mono) {
        for (int i = 0; i < b.pairs; i++) b.samples[i * 2] = b.samples[i * 2 + 1] = src[i];
    } else {
        std::memcpy(b.samples.data(), src, b.samples.size() * sizeof(int16_t));
    }
    // Channels often play silence (an idle effects mixer, the library's unused channels):
    // the mix skips such a block.
    int16_t any = 0;
    for (int16_t v : b.samples) any |= v;
    b.silent = any == 0 || (b.volumeLeft == 0 && b.volumeRight == 0);
    ch->hasQueued = true;
    // Wait while the channel still holds this block: until the hardware takes it.
    const uint64_t mine = ch->taken + 1;
    while (ch->taken < mine) {
        kernel::Block(lock, &ch->writers);
        ch = ReservedChannel(channel);
        if (!ch) return kErrNotReserved;
    }
    return pairs;
}

int sceAudioOutputBlocking(int channel, int vol, void* buffer) {
    return sceAudioOutputPannedBlocking(channel, vol, vol, buffer);
}
