// SPDX-License-Identifier: GPL-2.0-or-later
// The console's devices as the clock sees them: what opening, boot, halt, closing,
// each vertical blank and each audio period do, said once in devices.cpp, and the few
// hooks each device gives that hub. The kernel makes one call here for each of its
// events, with the kernel lock held (but Open), and hands down what the devices need
// (the blank's number, the time, whether the game sleeps for good); the devices answer
// with what the event asks of the kernel. devices.cpp alone calls the back-end's
// entries for the devices (present, sampleButtons, audio, audioQueued, cue) and hands
// down to each device what it took from them.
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

// Opens what the run writes (capture.h), then the back-end's devices, before the run
// and without the kernel lock (host I/O). Returns 0, or the exit status of a run that
// cannot start with nothing left open: 2 when an output cannot be written, 1 when the
// back-end cannot open (the outputs are closed again, left whole).
int Open(const Options& options, const Backend* backend);
void Boot(bool realClock);  // before the first thread
void Halt(Ticks now);       // after the last thread: the sound played so far is captured
void Close();               // after Halt: the outputs made whole and closed, then the back-end
// Vertical blank number `vblank` begins: the trace says so, the controller is sampled,
// and the display takes its picture (the back-end shows it, with `mainAsleep`, the
// game sleeping for good; the capture keeps it). `awaited`: a thread waits for it.
Blank OnVblank(uint64_t vblank, bool mainAsleep, bool awaited);
// The wall clock is held and the processor has nothing left to do (after the hold
// began, and after each blank let through): the trace so far goes to its file now,
// not at the next second of console time, which may be long in coming.
void OnHeld();
// The audio hardware takes its next blocks at console time `now`, `ahead` before the
// period is due (taken early, Backend::audioAhead; else 0); returns the length of the
// next period.
Ticks OnAudioPeriod(Ticks now, Ticks ahead);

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
void Boot();
// Takes this blank's sample, the buttons the back-end holds (PSP_CTRL_* bits); true
// when it holds HOME (leave through the HOME menu, confirmed), which the game never sees.
bool Sample(uint32_t buttons);
}  // namespace console::controller

// The debug screen (debugscreen.cpp).
namespace console::debugscreen {
void Reset();  // a new run starts with no debug screen
}  // namespace console::debugscreen
