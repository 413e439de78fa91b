// SPDX-License-Identifier: GPL-2.0-or-later
// The page's start-up: the browser edition's main. Reads the options the page passes
// (web/main.js: --headless, --script FILE, --max-frames N, --trace FILE, --speed N) as
// the desktop does (options.h), boots the console over the browser back-end with the
// asset files the page has put in /game, and lets
// the page drive the processor: on the wall clock a turn when the console's next event
// is due; headless, the virtual clock as fast as the page can, yielding to the browser
// between bursts. The page is told when the console has started and, at the end, the
// exit status (browser_page.h).
#include <emscripten.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "console.h"
#include "host/backend.h"
#include "host/browser.h"
#include "host/browser_page.h"
#include "options.h"

namespace {

// Where the page puts the asset files, and where a headless run's trace goes (the
// page says them once on its side, web/constants.js).
constexpr char kGameFolder[] = "/game";
constexpr char kTracePath[] = "/trace.txt";
// A headless page runs the console for this long between two looks at the clock,
// and gives the browser its turn after this many milliseconds.
constexpr console::Ticks kBurstTicks = 4 * console::kVblankTicks;
constexpr double kTickBudgetMs = 25.0;

bool gHeadless = false;
console::Ticks gUntil = 0;

// On the wall clock a turn comes by a timer at the console's next blank or delay's end
// (the audio periods are taken ahead of their time in those turns, see
// Backend::audioAhead, since nothing else feeds the page's sound). Animation frames would
// keep the browser's compositor busy 60 times a second even while the picture stands
// still; a picture drawn on the canvas shows at the browser's next frame either way.
// While the console holds (a hidden page) no turn is planned: browser::WakeTurns
// plans one when it goes on. The timer is the page's (web/turns.js: one at a time, a
// new plan replaces the old), which makes nothing per turn.
void PlanIn(double ms) { console::browser::page::PlanTurn(ms > 0 ? ms : 0); }

// Game controllers are read at turns alone (the Gamepad API has no events for their
// buttons): once one has come, a turn comes at least this often, so that a short
// press falls in one even at a slow game speed, where the blanks are far apart.
constexpr double kPadReadMs = 12;

void Plan(console::Ticks next) {
    if (console::browser::Holding()) return;
    double ms = double(next - console::Now()) / double(console::kTicksPerMicrosecond * 1000);
    if (console::browser::ReadsPads()) ms = std::min(ms, kPadReadMs);
    PlanIn(ms);
}

void Tick() {
    using namespace console;
    browser::BeforeTurn();
    Ticks next;
    if (gHeadless) {
        double start = emscripten_get_now();
        do {
            next = ProcessorTurn(gUntil);
            gUntil = next + kBurstTicks;
        } while (next >= 0 && emscripten_get_now() - start < kTickBudgetMs);
    } else {
        next = ProcessorTurn(LLONG_MAX);
    }
    browser::AfterTurn();
    if (next >= 0) {
        if (!gHeadless) Plan(next);
        return;
    }
    if (gHeadless) emscripten_cancel_main_loop();
    int status = FinishConsole();
    browser::DrawNow();
    std::fflush(stdout);
    std::fflush(stderr);
    console::browser::page::Ended(status);
}

}  // namespace

int main(int argc, char* argv[]) {
    console::options::CommandLine line;
    std::string error;
    // Ends before the console starts (a bad option or script), as the desktop's main does.
    if (!console::options::Read(argc, argv, "/", &line, &error)) {
        std::fputs(error.c_str(), stderr);
        console::browser::page::Ended(2);
        return 2;
    }
    console::Options& options = line.options;
    if (chdir(kGameFolder) != 0) console::Report("start-up", "cannot enter %s: %s", kGameFolder, std::strerror(errno));

    gHeadless = options.headless;
    if (gHeadless) options.tracePath = kTracePath;
    const console::Backend* backend =
        gHeadless ? console::browser::PageHeadlessBackend() : console::browser::PageBackend();
    char name[] = "tumblerwerk";
    char* gameArgv[] = {name, nullptr};
    if (int refused = console::StartConsole(options, backend, PspUserMain, 1, gameArgv)) {
        console::browser::page::Ended(refused);
        return refused;
    }
    console::browser::page::Started();
    if (gHeadless) {
        // The next burst as soon as the browser has had its turn.
        emscripten_set_main_loop(Tick, 0, false);
        emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    } else {
        console::browser::WakeTurns();
    }
    return 0;
}

namespace console::browser {

void WakeTurns() { PlanIn(0); }

void Turn() { Tick(); }

}  // namespace console::browser
