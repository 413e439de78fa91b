// SPDX-License-Identifier: GPL-2.0-or-later
// The controller: sampled once per vertical blank, with the buttons devices.cpp takes
// from the back-end; a read waits for the next sample, as the console's own read does,
// so a polling loop costs nothing.
#include "devices.h"
#include "kernel.h"
#include "pspctrl.h"

namespace console::controller {
namespace {

struct Controller {
    uint32_t buttons = 0;  // the sample of the last vertical blank
};
Controller gCtrl;

}  // namespace

void Boot() { gCtrl = Controller(); }

bool Sample(uint32_t buttons) {
    gCtrl.buttons = buttons;
    bool home = gCtrl.buttons & PSP_CTRL_HOME;
    gCtrl.buttons &= ~uint32_t(PSP_CTRL_HOME);  // the system's button: the game never sees it
    return home;
}

}  // namespace console::controller

using namespace console;

int sceCtrlReadBufferPositive(SceCtrlData* pad_data, int count) {
    kernel::Lock lock = kernel::Enter();
    kernel::Block(lock, &kernel::BlankWaiters());
    SceCtrlData sample = {};
    sample.TimeStamp = unsigned(kernel::NowLocked() / kTicksPerMicrosecond);
    sample.Buttons = controller::gCtrl.buttons;
    sample.Lx = sample.Ly = 128;
    for (int i = 0; i < count; i++) pad_data[i] = sample;
    Trace("ctrl", "0x%04x", sample.Buttons);
    return count;
}
