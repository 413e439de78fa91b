// SPDX-License-Identifier: GPL-2.0-or-later
// The headless back-end: no window and no sound device. The controller follows a
// script, the clock is virtual unless --realtime asks for the wall clock, and the
// core's capture writes frames and audio when asked. The template for any new port.
#include <vector>

#include "backend.h"
#include "console.h"
#include "leave.h"
#include "pspctrl.h"

namespace console {
namespace {

struct Headless {
    std::vector<ScriptLine> lines;
    size_t current = 0;  // the line in force
    bool started = false;
};
Headless gHeadless;

// The script was read before the run (startup.cpp): a pipe can be read only once.
bool HeadlessOpen(const Options& options) {
    gHeadless = Headless();
    gHeadless.lines = options.script;
    return true;
}

void HeadlessPresent(const uint32_t*, uint64_t, bool) {}

// The buttons of the line in force at this vertical blank; HOME only at the blank where
// its line comes into force (one leave, not one per blank).
uint32_t HeadlessSample(uint64_t vblank) {
    auto& lines = gHeadless.lines;
    size_t before = gHeadless.current;
    bool wasStarted = gHeadless.started;
    while (gHeadless.current + 1 < lines.size() && lines[gHeadless.current + 1].frame <= vblank) gHeadless.current++;
    if (lines.empty() || lines[gHeadless.current].frame > vblank) return 0;
    gHeadless.started = true;
    uint32_t buttons = lines[gHeadless.current].buttons;
    bool fresh = !wasStarted || gHeadless.current != before;
    if (!fresh) buttons &= ~uint32_t(PSP_CTRL_HOME);
    return buttons;
}

void HeadlessAudio(const int16_t*, int) {}
int HeadlessQueued() { return -1; }
// The process's main thread watches for requests to leave that the console does not take.
void HeadlessRun() { leave::WatchUntilEnded(); }
void HeadlessEnding() { leave::WakeWatch(); }
void HeadlessClose() {}

const Backend kHeadless = {
    "headless", HeadlessOpen, HeadlessPresent, HeadlessSample, HeadlessAudio,
    HeadlessQueued, HeadlessRun, HeadlessEnding, HeadlessClose, false,
};

}  // namespace

const Backend* HeadlessBackend() { return &kHeadless; }

}  // namespace console
