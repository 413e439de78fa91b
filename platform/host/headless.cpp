// SPDX-License-Identifier: GPL-2.0-or-later
// The headless back-end: no window and no sound device. The controller plays the
// command line's script, the clock is virtual unless --realtime asks for the wall
// clock, and the console's capture writes frames and audio when asked. The template a
// new port copies: every entry of backend.h, each as short as it can be.
#include "host/backend.h"
#include "host/script.h"
#include "leave.h"

namespace console {
namespace {

script::Player gScript;

// The script was read before the run (options.h): a pipe can be read only once.
bool HeadlessOpen(const Options& options) {
    gScript = script::Player{options.script};
    return true;
}

void HeadlessPresent(const Frame&) {}
uint32_t HeadlessSample(uint64_t vblank, bool) { return script::Play(gScript, vblank); }
void HeadlessAudio(const int16_t*, int, int) {}
int HeadlessQueued() { return -1; }
void HeadlessCue(uint64_t, int) {}
// The process's main thread watches for requests to leave that the console does not take.
void HeadlessRun() { leave::WatchUntilEnded(); }
void HeadlessEnding() { leave::WakeWatch(); }
void HeadlessClose() {}

const Backend kHeadless = {
    .name = "headless",
    .open = HeadlessOpen,
    .present = HeadlessPresent,
    .sampleButtons = HeadlessSample,
    .audio = HeadlessAudio,
    .audioQueued = HeadlessQueued,
    .cue = HeadlessCue,
    .audioQueueTarget = 2 * kPeriodPairs,  // no device: unused
    .run = HeadlessRun,
    .ending = HeadlessEnding,
    .close = HeadlessClose,
    .realClock = false,
    .audioAhead = false,
};

}  // namespace

const Backend* HeadlessBackend() { return &kHeadless; }

}  // namespace console
