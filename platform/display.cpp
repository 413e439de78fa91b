// SPDX-License-Identifier: GPL-2.0-or-later
// Video memory and the display: the display shows the frame buffer it points at, as
// that buffer stands at each vertical blank (devices.cpp latches it). Also the
// processor's cache, whose write-back is a write to video memory as far as the display
// can tell.
#include <atomic>
#include <cstring>

#include "devices.h"
#include "kernel.h"
#include "pspdisplay.h"
#include "pspkernel.h"

namespace console {
namespace {

using kernel::Lock;

alignas(64) uint8_t gVram[kVramBytes];

struct Display {
    int64_t offset = -1;  // byte offset of the shown buffer in video memory; -1: blank
    int format = PSP_DISPLAY_PIXEL_FORMAT_8888;
};

Display gDisplay;
std::atomic<bool> gVramNoted{true};

}  // namespace

uint8_t* Vram() { return gVram; }

void NoteVramWrite() { gVramNoted.store(true, std::memory_order_relaxed); }

bool InVram(const void* p, size_t bytes) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto base = reinterpret_cast<uintptr_t>(gVram);
    return a >= base && a <= base + kVramBytes && bytes <= base + kVramBytes - a;
}

namespace display {

void Boot() {
    gDisplay = Display();
    gVramNoted = true;
    std::memset(gVram, 0, sizeof gVram);
}

const uint32_t* Shown(bool* noted) {
    *noted = gVramNoted.exchange(false, std::memory_order_relaxed);
    if (gDisplay.offset < 0 || gDisplay.format != PSP_DISPLAY_PIXEL_FORMAT_8888) return nullptr;
    return reinterpret_cast<const uint32_t*>(gVram + gDisplay.offset);
}

}  // namespace display
}  // namespace console

using namespace console;

int sceDisplayWaitVblankStart(void) {
    Lock lock = kernel::Enter();
    kernel::Block(lock, &kernel::BlankWaiters());
    return 0;
}

int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync) {
    (void)sync;  // the display takes its picture at the vertical blank either way
    Lock lock = kernel::Enter();
    NoteVramWrite();
    if (!topaddr) {
        gDisplay.offset = -1;
        return 0;
    }
    size_t bytes = size_t(PSP_SCREEN_LINE) * PSP_SCREEN_HEIGHT * 4;
    if (bufferwidth != PSP_SCREEN_LINE || !InVram(topaddr, bytes)) return -1;
    gDisplay.offset = static_cast<uint8_t*>(topaddr) - gVram;
    gDisplay.format = pixelformat;
    return 0;
}

int sceDisplaySetMode(int mode, int width, int height) {
    (void)mode;
    Lock lock = kernel::Enter();
    return (width == PSP_SCREEN_WIDTH && height == PSP_SCREEN_HEIGHT) ? 0 : -1;
}

unsigned int sceDisplayGetVcount(void) { return unsigned(VblankCount()); }

void sceKernelDcacheWritebackInvalidateAll(void) {
    // Host memory is coherent; passing through the kernel's lock orders the processor's
    // writes before the engine's reads (and is a platform call like any other). A game
    // calls this once it has drawn with the processor: the picture may have changed.
    Lock lock = kernel::Enter();
    NoteVramWrite();
}
