// Video memory, the display and the controller: what happens at a vertical blank.
// The display shows the frame buffer it points at, as that buffer stands at each
// vertical blank; the controller is sampled once per blank and a read waits for the
// next sample. Also brings the devices up and down around a console run.
#include <atomic>
#include <cstring>

#include "audio_hw.h"
#include "capture.h"
#include "kernel.h"
#include "leave.h"
#include "pspctrl.h"
#include "pspdisplay.h"

namespace console {
namespace {

using kernel::Lock;

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 272;
constexpr int kLineWidth = 512;

alignas(64) uint8_t gVram[kVramBytes];

struct Display {
    int64_t offset = -1;  // byte offset of the shown buffer in video memory; -1: blank
    int stride = kLineWidth;
    int format = PSP_DISPLAY_PIXEL_FORMAT_8888;
};

struct Devices {
    const Backend* backend = nullptr;
    Display display;
    kernel::WaitQueue vblankWaiters;
    uint32_t buttons = 0;  // the sample of the last vertical blank
    uint64_t sampledAt = 0;
};

Devices gDev;
std::atomic<bool> gVramNoted{true};

// The picture the display shows now: 480 x 272 pixels, 512 a line, or null.
const uint32_t* ShownPicture() {
    const Display& d = gDev.display;
    if (d.offset < 0 || d.format != PSP_DISPLAY_PIXEL_FORMAT_8888) return nullptr;
    return reinterpret_cast<const uint32_t*>(gVram + d.offset);
}

}  // namespace

uint8_t* Vram() { return gVram; }

void NoteVramWrite() { gVramNoted.store(true, std::memory_order_relaxed); }

bool InVram(const void* p, size_t bytes) {
    auto a = reinterpret_cast<uintptr_t>(p);
    auto base = reinterpret_cast<uintptr_t>(gVram);
    return a >= base && a <= base + kVramBytes && bytes <= base + kVramBytes - a;
}

namespace devices {

void Boot(const Options& options, const Backend* backend) {
    gDev = Devices();
    gVramNoted = true;
    gDev.backend = backend;
    std::memset(gVram, 0, sizeof gVram);
    audiohw::Boot(options, backend);
    ResetDebugScreen();
}

void Halt() {
    audiohw::Halt();
    capture::Close();
}

// A vertical blank: the controller is sampled, and what was asked of the console from
// outside the game is done. HOME confirmed (a script's HOME), a signal or the window's
// close or leave dialog run the exit callback, or end the console at once when the
// program registered none; an output that could not be written ends it with status 3.
void OnVblank(uint64_t vblank) {
    Trace("vblank");
    capture::OnVblank(vblank);
    gDev.buttons = gDev.backend->sampleButtons(vblank);
    gDev.sampledAt = vblank;
    bool leave = leave::Take();
    if (gDev.buttons & PSP_CTRL_HOME) {
        gDev.buttons &= ~uint32_t(PSP_CTRL_HOME);  // the system's button: the game never sees it
        leave = true;
    }
    if (capture::Failed()) {
        kernel::EndLocked(3);
    } else if (leave && !kernel::NotifyExitCallback()) {
        kernel::EndLocked(0);
    }
    kernel::WakeAll(gDev.vblankWaiters);
}

void LatchDisplay() {
    const uint32_t* picture = ShownPicture();
    uint64_t vblank = VblankCount();
    gDev.backend->present(picture, vblank, gVramNoted.exchange(false, std::memory_order_relaxed));
    capture::Frame(picture, vblank);
}

}  // namespace devices
}  // namespace console

using namespace console;

int sceDisplayWaitVblankStart(void) {
    Lock lock = kernel::Enter();
    kernel::Block(lock, &gDev.vblankWaiters);
    return 0;
}

int sceDisplaySetFrameBuf(void* topaddr, int bufferwidth, int pixelformat, int sync) {
    (void)sync;  // the display takes its picture at the vertical blank either way
    Lock lock = kernel::Enter();
    NoteVramWrite();
    if (!topaddr) {
        gDev.display.offset = -1;
        return 0;
    }
    size_t bytes = size_t(kLineWidth) * kScreenHeight * 4;
    if (bufferwidth != kLineWidth || !InVram(topaddr, bytes)) return -1;
    gDev.display.offset = static_cast<uint8_t*>(topaddr) - gVram;
    gDev.display.stride = bufferwidth;
    gDev.display.format = pixelformat;
    return 0;
}

int sceDisplaySetMode(int mode, int width, int height) {
    (void)mode;
    Lock lock = kernel::Enter();
    return (width == kScreenWidth && height == kScreenHeight) ? 0 : -1;
}

unsigned int sceDisplayGetVcount(void) { return unsigned(VblankCount()); }

int sceCtrlReadBufferPositive(SceCtrlData* pad_data, int count) {
    Lock lock = kernel::Enter();
    kernel::Block(lock, &gDev.vblankWaiters);
    SceCtrlData sample = {};
    sample.TimeStamp = unsigned(kernel::NowLocked() / kTicksPerMicrosecond);
    sample.Buttons = gDev.buttons;
    sample.Lx = sample.Ly = 128;
    for (int i = 0; i < count; i++) pad_data[i] = sample;
    Trace("ctrl", "0x%04x", gDev.buttons);
    return count;
}
