// SPDX-License-Identifier: GPL-2.0-or-later
// The page's start-up: the browser edition's main. Reads the options the page passes
// (web/page.js: --headless, --script FILE, --max-frames N, --trace FILE) as the desktop
// does (options.h), boots the console
// over the browser back-end with the asset files the page has put in /game, and lets
// the page's main loop drive the processor: on the wall clock one turn per animation
// frame; headless, the virtual clock as fast as the page can, yielding to the browser
// between bursts. At the end the page is told the exit status.
#include <emscripten.h>

#include <unistd.h>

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
#include "options.h"

EM_JS(void, tw_page_ended, (int status), { Module.twPage.ended(status); });

namespace {

// Where the page puts the asset files, and where a headless run's trace goes.
constexpr char kGameFolder[] = "/game";
constexpr char kTracePath[] = "/trace.txt";
// A headless page runs the console for this long between two looks at the clock,
// and gives the browser its turn after this many milliseconds.
constexpr console::Ticks kBurstTicks = 4 * console::kVblankTicks;
constexpr double kTickBudgetMs = 25.0;

bool gHeadless = false;
console::Ticks gUntil = 0;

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
    if (next >= 0) return;
    emscripten_cancel_main_loop();
    int status = FinishConsole();
    browser::DrawNow();
    std::fflush(stdout);
    std::fflush(stderr);
    tw_page_ended(status);
}

}  // namespace

int main(int argc, char* argv[]) {
    console::options::CommandLine line;
    std::string error;
    // Ends before the console starts (a bad option or script), as the desktop's main does.
    if (!console::options::Read(argc, argv, "/", &line, &error)) {
        std::fputs(error.c_str(), stderr);
        tw_page_ended(2);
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
        tw_page_ended(refused);
        return refused;
    }
    emscripten_set_main_loop(Tick, 0, false);
    // Headless: no waiting for animation frames, the next burst as soon as the
    // browser has had its turn.
    if (gHeadless) emscripten_set_main_loop_timing(EM_TIMING_SETIMMEDIATE, 0);
    return 0;
}
