// SPDX-License-Identifier: GPL-2.0-or-later
// A stand-in game for the window back-end's tests: shows a known picture (a line of
// debug-screen text over colour bars), says "started" as it starts and prints every
// change of the buttons it reads on standard output, and, given the argument "callback", leaves through an exit callback
// the way the game does. Without it the program never registers one. The first CROSS
// turns the bars one colour along, written straight into the shown buffer by the
// processor with no platform call that draws: the window must still show it. Given
// "stuck PATH" (after "callback", if any), once it has reported its buttons it opens PATH with
// a plain host call and stays there (a named pipe nobody writes: the console's thread
// stuck in host I/O, as on a hung network file system). Given "sleep" (anywhere), the
// first CROSS after the bars turned puts its main thread to sleep for good, as the game
// does once won; given "missing", it opens a file that is not there, as a game whose
// picture is missing does.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pspctrl.h"
#include "pspdebug.h"
#include "pspge.h"
#include "assetfile.h"
#include "pspkernel.h"

PSP_MODULE_INFO("WindowProbe", 0, 1, 1);

namespace {

int ExitCallback(int, int, void*) {
    std::printf("exit callback\n");
    std::fflush(stdout);
    sceKernelExitGame();
    return 0;
}

int CallbackThread(SceSize, void*) {
    int id = sceKernelCreateCallback("Exit Callback", ExitCallback, nullptr);
    sceKernelRegisterExitCallback(id);
    sceKernelSleepThreadCB();
    return 0;
}

// Red, green, blue and grey bars across the bottom of the screen, as 0xAABBGGRR;
// `turn` moves each colour that many bars to the left.
void DrawBars(int turn) {
    const uint32_t colors[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080};
    auto* vram = static_cast<uint32_t*>(sceGeEdramGetAddr());
    for (int y = 200; y < 272; y++)
        for (int x = 0; x < 480; x++) vram[y * 512 + x] = colors[(x / 120 + turn) % 4];
}

}  // namespace

int PspUserMain(int argc, char* argv[]) {
    std::printf("started\n");  // once a run: a run played again says it anew
    std::fflush(stdout);
    pspDebugScreenInit();
    pspDebugScreenPrintf("Window probe: \x01 \x02 \x03 \x04 ready\n");
    DrawBars(0);
    int next = 1;
    if (argc > next && std::strcmp(argv[next], "callback") == 0) {
        SceUID thread = sceKernelCreateThread("update_thread", CallbackThread, 17, 0x1000, 0, nullptr);
        sceKernelStartThread(thread, 0, nullptr);
        next++;
    }
    const char* stuckOn = argc > next + 1 && std::strcmp(argv[next], "stuck") == 0 ? argv[next + 1] : nullptr;
    bool sleeps = false;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "sleep") == 0) sleeps = true;
        if (std::strcmp(argv[i], "missing") == 0 && !OpenAssetFile("missing-picture.png")) {
            std::printf("missing\n");
            std::fflush(stdout);
        }
    }
    SceCtrlData pad{};
    unsigned int last = ~0u;
    bool turned = false;
    for (;;) {
        sceCtrlReadBufferPositive(&pad, 1);
        if ((pad.Buttons & PSP_CTRL_CROSS) && turned && sleeps && last == 0) {
            std::printf("asleep\n");
            std::fflush(stdout);
            sceKernelSleepThread();
        }
        if ((pad.Buttons & PSP_CTRL_CROSS) && !turned) {
            DrawBars(1);
            turned = true;
        }
        if (pad.Buttons != last) {
            std::printf("buttons 0x%04x\n", pad.Buttons);
            std::fflush(stdout);
            last = pad.Buttons;
        }
        if (stuckOn) {
            std::printf("stuck\n");
            std::fflush(stdout);
            for (;;) open(stuckOn, O_RDONLY);
        }
    }
}
