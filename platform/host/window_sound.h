// SPDX-License-Identifier: GPL-2.0-or-later
// The window back-end's sound: the console's mixed output queued on the default sound
// device at the player's volume, or nothing when there is no device (one line says so;
// the wall clock alone paces the audio then). The console's threads queue the periods
// and ask how much is queued (SDL's audio queue is safe from any thread); the event
// loop opens, holds and closes the device and sets the volume, which the periods read
// through an atomic. Rests on SDL2's audio.
#pragma once
#include <SDL.h>

#include <atomic>
#include <cstdint>

#include "console.h"
#include "host/settings.h"

namespace console::window {

// The pairs the device should hold just after a period is queued: two periods, as a
// period may come up to a blank late (see Backend::audioAhead).
constexpr int kSoundQueueTarget = 2 * kPeriodPairs;

struct Sound {
    SDL_AudioDeviceID device = 0;  // 0: none, running silent
    std::atomic<int> volume{100};  // per cent, 0 while muted
};

// Starts SDL's audio and opens the default device at the console's rate, playing.
void OpenSound(Sound& sound);
void CloseSound(Sound& sound);
// The console holds (true) or goes on: the device with it, its queue where it stood.
void HoldSound(Sound& sound, bool hold);

// Queues a period (`count` pairs) at the player's volume (the console's own output,
// and so the headless run's and the WAV capture's, is untouched); dropped while the
// device is a second behind.
void QueuePeriod(Sound& sound, const int16_t* pairs, int count);
// The pairs queued and not yet played; -1 without a device.
int QueuedPairs(const Sound& sound);

// The volume the periods are played at: the player's settings, muted or not.
void FollowSettings(Sound& sound, const settings::Settings& now);
// M, minus, plus: the player's volume (clamped to 0-100 per cent) and mute, kept in the
// settings and said as a message.
void SetVolume(Sound& sound, settings::Settings& now, int volume, bool mute);

}  // namespace console::window
