/* SPDX-License-Identifier: GPL-2.0-or-later */
/* The window's sound queue as the game runs, for bench/page_cost.mjs: preloaded into
 * the game (LD_PRELOAD), it passes SDL's calls on and notes, for every period the
 * window queues, the pairs already queued ahead of it (SDL_GetQueuedAudioSize), and
 * the device's own buffer as opened. Written at exit to the file TW_QUEUE_PROBE names:
 *   periods N sum S min A max B device D
 * Only the window's path is seen: one stereo 16-bit device, 4 bytes a pair. */
#define _GNU_SOURCE
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static long long periods, sum, least = -1, most;
static int deviceFrames;

int SDL_QueueAudio(SDL_AudioDeviceID device, const void* data, Uint32 bytes) {
    static int (*queue)(SDL_AudioDeviceID, const void*, Uint32);
    static Uint32 (*queued)(SDL_AudioDeviceID);
    if (!queue) {
        queue = (int (*)(SDL_AudioDeviceID, const void*, Uint32))dlsym(RTLD_NEXT, "SDL_QueueAudio");
        queued = (Uint32(*)(SDL_AudioDeviceID))dlsym(RTLD_NEXT, "SDL_GetQueuedAudioSize");
    }
    long long ahead = queued(device) / 4;
    periods++;
    sum += ahead;
    if (least < 0 || ahead < least) least = ahead;
    if (ahead > most) most = ahead;
    return queue(device, data, bytes);
}

SDL_AudioDeviceID SDL_OpenAudioDevice(const char* name, int capture, const SDL_AudioSpec* want, SDL_AudioSpec* have,
                                      int changes) {
    static SDL_AudioDeviceID (*open)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int);
    if (!open)
        open = (SDL_AudioDeviceID(*)(const char*, int, const SDL_AudioSpec*, SDL_AudioSpec*, int))dlsym(
            RTLD_NEXT, "SDL_OpenAudioDevice");
    SDL_AudioDeviceID id = open(name, capture, want, have, changes);
    if (id && have) deviceFrames = have->samples;
    return id;
}

__attribute__((destructor)) static void Report(void) {
    const char* path = getenv("TW_QUEUE_PROBE");
    FILE* out = path ? fopen(path, "w") : NULL;
    if (!out) return;
    fprintf(out, "periods %lld sum %lld min %lld max %lld device %d\n", periods, sum, least < 0 ? 0 : least, most,
            deviceFrames);
    fclose(out);
}
