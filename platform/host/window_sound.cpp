// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's sound (see window_sound.h): the device, its queue and the
// player's volume.
#include "host/window_sound.h"

#include <algorithm>
#include <cstddef>

namespace console::window {
namespace {

constexpr int kDevicePairs = 1024;           // the sound device's buffer, in pairs
constexpr int kMaxQueuedPairs = kAudioRate;  // a stalled device holds at most 1 s
constexpr int kScalePairs = 256;             // pairs scaled to the player's volume at a time

}  // namespace

void OpenSound(Sound& sound) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Report("audio", "no sound device (%s), running silent", SDL_GetError());
        return;
    }
    SDL_AudioSpec want{};
    want.freq = kAudioRate;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = kDevicePairs;
    want.callback = nullptr;  // queued: the console's audio hardware pushes its periods
    SDL_AudioSpec have{};
    sound.device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);  // SDL converts if need be
    if (sound.device == 0) {
        Report("audio", "no sound device (%s), running silent", SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    SDL_PauseAudioDevice(sound.device, 0);
}

void CloseSound(Sound& sound) {
    if (sound.device) SDL_CloseAudioDevice(sound.device);
    sound.device = 0;
}

void HoldSound(Sound& sound, bool hold) {
    if (sound.device) SDL_PauseAudioDevice(sound.device, hold ? 1 : 0);
}

void QueuePeriod(Sound& sound, const int16_t* pairs, int count) {
    if (!sound.device) return;
    if (SDL_GetQueuedAudioSize(sound.device) / 4 > Uint32(kMaxQueuedPairs)) return;
    const int volume = sound.volume.load();
    if (volume >= 100) {
        SDL_QueueAudio(sound.device, pairs, Uint32(count) * 4);
        return;
    }
    // Scaled a piece at a time in a buffer on the stack: a period allocates nothing of ours.
    int16_t scaled[2 * kScalePairs];
    for (int done = 0; done < count; done += kScalePairs) {
        const int piece = std::min(kScalePairs, count - done);
        const int16_t* from = pairs + size_t(done) * 2;
        for (int i = 0; i < 2 * piece; i++) scaled[i] = int16_t(from[i] * volume / 100);
        SDL_QueueAudio(sound.device, scaled, Uint32(piece) * 4);
    }
}

int QueuedPairs(const Sound& sound) { return sound.device ? int(SDL_GetQueuedAudioSize(sound.device) / 4) : -1; }

void FollowSettings(Sound& sound, const settings::Settings& now) { sound.volume = now.mute ? 0 : now.volume; }

void SetVolume(Sound& sound, settings::Settings& now, int volume, bool mute) {
    now.volume = std::clamp(volume, 0, 100);
    now.mute = mute;
    FollowSettings(sound, now);
    if (mute) Report("sound", "muted (M: sound on)");
    else Report("sound", "volume %d %%", now.volume);
}

}  // namespace console::window
