// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target of the sound effects: arbitrary bytes loaded with WAV_Load and played,
// with a few blocks mixed into audio channel 0, on a headless console booted for
// each input (the effects start the audio channel library's threads). Rests on the
// effects module (MikMod) and the console's test runner.
#include "console.h"
#include "effects.h"
#include "fuzz_input.h"
#include "pspkernel.h"

namespace {

// Four blocks of 1024 frames at 44100 frames a second, on the console's clock.
constexpr SceUInt kMixMicroseconds = 4 * 1024 * 1000000u / 44100u + 1;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* path = fuzz::StoreInput(data, size);
    const int status = console::RunOnConsole([path] {
        WAV_Init();
        if (SoundEffect* sound = WAV_Load(path)) {
            WAV_Play(sound);
            sceKernelDelayThread(kMixMicroseconds);
            WAV_Unload(sound);
        }
        WAV_End();
    });
    if (status != 0) fuzz::Fail("the console ended with a failure status");
    return 0;
}
