// A stand-in game for the window back-end's tests: shows a known picture (a line of
// debug-screen text over colour bars), prints every change of the buttons it reads on
// standard output, and, given the argument "callback", leaves through an exit callback
// the way the game does. Without it the program never registers one.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "pspctrl.h"
#include "pspdebug.h"
#include "pspge.h"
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

// Red, green, blue and grey bars across the bottom of the screen, as 0xAABBGGRR.
void DrawBars() {
    const uint32_t colors[] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF808080};
    auto* vram = static_cast<uint32_t*>(sceGeEdramGetAddr());
    for (int y = 200; y < 272; y++)
        for (int x = 0; x < 480; x++) vram[y * 512 + x] = colors[x / 120];
}

}  // namespace

int PspUserMain(int argc, char* argv[]) {
    pspDebugScreenInit();
    pspDebugScreenPrintf("Window probe: \x01 \x02 \x03 \x04 ready\n");
    DrawBars();
    if (argc > 1 && std::strcmp(argv[1], "callback") == 0) {
        SceUID thread = sceKernelCreateThread("update_thread", CallbackThread, 17, 0x1000, 0, nullptr);
        sceKernelStartThread(thread, 0, nullptr);
    }
    SceCtrlData pad{};
    unsigned int last = ~0u;
    for (;;) {
        sceCtrlReadBufferPositive(&pad, 1);
        if (pad.Buttons != last) {
            std::printf("buttons 0x%04x\n", pad.Buttons);
            std::fflush(stdout);
            last = pad.Buttons;
        }
    }
}
