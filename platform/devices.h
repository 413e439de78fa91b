// SPDX-License-Identifier: GPL-2.0-or-later
// The console's devices as the clock sees them: what boot, halt, each vertical blank
// and each audio period do, said once in devices.cpp, and the few hooks each device
// gives that hub. The kernel's clock makes one call here for each of its events, with
// the kernel lock held, and hands down what the devices need (the blank's number, the
// time); the devices answer with what the event asks of the kernel.
#pragma once
#include <cstdint>

#include "console.h"

namespace console::devices {

// What a vertical blank asks of the kernel once the devices have had it.
enum class Blank {
    GoOn,        // nothing
    Leave,       // leave as HOME confirmed: the exit callback, or the end without one
    OutputLost,  // an output could not be written: the end, exit status 3
};

void Boot(const Backend* backend, bool realClock);  // before the first thread
void Halt(Ticks now);                               // after the last thread
// Vertical blank number `vblank` begins: the trace says so, the controller is sampled,
// and the display takes its picture (the back-end shows it, the capture keeps it).
Blank OnVblank(uint64_t vblank);
// The audio hardware takes its next blocks at console time `now`; returns the length of
// the next period.
Ticks OnAudioPeriod(Ticks now);

}  // namespace console::devices

// The trace (trace.cpp): the vertical blank its lines carry, handed down by the hub.
namespace console::trace {
void Boot();                      // 0 until the first blank
void OnVblank(uint64_t vblank);   // the line "vblank N", and N for the lines that follow
}  // namespace console::trace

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
