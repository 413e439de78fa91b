// SPDX-License-Identifier: GPL-2.0-or-later
// The console's devices as the clock sees them: what boot, halt, each vertical blank
// and each audio period do, said once in devices.cpp, and the few hooks each device
// gives that hub. The kernel's clock calls the hub with the kernel lock held.
#pragma once
#include <cstdint>

#include "console.h"
#include "kernel.h"

namespace console::devices {
void Boot(const Backend* backend);  // before the first thread
void Halt();                        // after the last thread
void OnVblank(uint64_t vblank);  // a vertical blank begins
void LatchDisplay();             // the display takes its picture (see kernel.cpp)
void OnAudioPeriod();            // the audio hardware takes its next blocks

// The threads that wait for the next vertical blank: the display's wait and the
// controller's read, woken together, first come first served.
kernel::WaitQueue& BlankWaiters();
}  // namespace console::devices

// The display (display.cpp): video memory and the buffer it shows.
namespace console::display {
void Boot();  // video memory cleared, the display off
// The picture shown now (480 x 272, 512 pixels a line), or null while the display is
// off; *noted: whether a write to video memory was noted since the last call.
const uint32_t* Shown(bool* noted);
}  // namespace console::display

// The controller (controller.cpp): sampled once a vertical blank.
namespace console::controller {
void Boot(const Backend* backend);
// Takes this blank's sample from the back-end; true when it holds HOME (leave through
// the HOME menu, confirmed), which the game never sees.
bool Sample(uint64_t vblank);
}  // namespace console::controller

// The debug screen (debugscreen.cpp).
namespace console::debugscreen {
void Reset();  // a new run starts with no debug screen
}  // namespace console::debugscreen
