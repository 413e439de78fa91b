// SPDX-License-Identifier: GPL-2.0-or-later
// The console's insides: what its parts (kernel, clock, display, engine, audio
// hardware, controller, debug screen) and its back-ends share. Modules outside
// platform/ never include this; they see only platform/include/.
//
// Words used throughout the console:
//   tick     the clock's unit, 1/2,646,000,000 s: a blank and a pair are whole ticks.
//   blank    a vertical blank, 60000/1001 a second: the display takes its picture,
//            the controller is sampled, waiting threads go on.
//   frame    a picture shown at a blank (--frames writes one per blank). Sound is
//            never counted in frames here, but in pairs.
//   sample   one signed 16-bit value of one side of the sound.
//   pair     a left and a right sample: 1/44100 s of stereo sound.
//   block    what a channel hands the hardware in one output call (64 to 65472 pairs).
//   period   the hardware taking the next 1024 pairs from every channel's blocks and
//            mixing them into the output; about 43 a second.
//   fiber    a console thread's stack and saved context; all run on one host thread,
//            the processor (kernel.cpp).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "pspkernel.h"

namespace console {

//----------------------------------------------------------------------------------
// Time. One tick is 1/2,646,000,000 s, so that both a vertical blank (1001/60000 s)
// and one pair of samples (1/44100 s) are whole numbers of ticks.
using Ticks = int64_t;
constexpr Ticks kTicksPerSecond = 2'646'000'000;
constexpr Ticks kVblankTicks = 44'144'100;  // 60000/1001 blanks a second
constexpr Ticks kPairTicks = 60'000;  // 44100 pairs a second
constexpr Ticks kTicksPerMicrosecond = 2'646;
constexpr int kAudioRate = 44100;
constexpr int kPeriodPairs = 1024;  // what the hardware mixes at each period

//----------------------------------------------------------------------------------
// Options of the command line (see options.h for their parsing).

// One line of a controller script: from vertical blank `frame` on, these buttons are
// held (PSP_CTRL_* bits; PSP_CTRL_HOME: leave through the HOME menu, confirmed).
struct ScriptLine {
    uint64_t frame = 0;
    uint32_t buttons = 0;
};

struct Options {
    bool headless = false;
    bool realtime = false;      // headless, but paced by the wall clock
    std::string scriptPath;     // headless controller input...
    std::vector<ScriptLine> script;  // ... as read once, before the run
    long long maxFrames = -1;   // end after this many vertical blanks
    std::string tracePath;
    std::string framesDir;      // every frame shown, as DIR/NNNNNN.png
    std::string audioOutPath;   // the hardware's mixed output as a WAV file
    int scale = 0;              // window scale; 0: the largest that fits
    bool fullscreen = false;
    std::string recordPath;     // the window's buttons written as a script at the end
    int speed = 0;              // game speed in per cent, one of kGameSpeeds; 0: not given
                                // (the player's setting in the window, else 100)
    bool cues = false;          // trace a "cue" line where each sound effect starts
};

// The game speeds a player may choose, in per cent: the vertical blanks come this much
// as often (the sound keeps its own time).
constexpr int kGameSpeeds[] = {100, 75, 50, 25};

//----------------------------------------------------------------------------------
// Back-ends: the host side of the screen, the controller, the sound and the clock.
// Their contract is host/backend.h.
struct Backend;

//----------------------------------------------------------------------------------
// Running the console.

// Runs the console: opens the outputs the options name (capture.h) and the back-end,
// boots the devices, the clock and the thread "user_main" (priority 32, 0x40000 stack,
// user mode) running userMain with the arguments. Returns the exit status once the
// console has ended (sceKernelExitGame, --max-frames, the user's main returning, or
// Shutdown) and everything it opened is closed; all console threads have ended then.
// A run that cannot start returns at once, with nothing left open: 2 when an output
// cannot be written, 1 when the back-end cannot open (no window).
int RunConsole(const Options& options, const Backend* backend,
               int (*userMain)(int argc, char* argv[]), int argc, char* argv[]);

// RunConsole in steps, for a host whose one thread must return to its own event loop
// (the browser): StartConsole opens and boots, returning 0, or the status of a run
// that cannot start (as RunConsole); each ProcessorTurn, on that thread, runs the
// console's threads until none can run (the virtual clock moving on up to `until`)
// and returns the console time of the next event, or -1 once the console has ended
// and all its threads with it; FinishConsole then halts it, closes what StartConsole
// opened and returns the status.
int StartConsole(const Options& options, const Backend* backend,
                 int (*userMain)(int argc, char* argv[]), int argc, char* argv[]);
Ticks ProcessorTurn(Ticks until);
int FinishConsole();

// Ends the console from any thread with the given exit status.
void Shutdown(int status);
// True from the moment the console begins to end until the run is finished
// (FinishConsole): for back-end loops and the watchdog.
bool Ending();
// Blocks a host thread (not a console thread) until the console is ending.
void WaitUntilEnded();
// Holds the wall clock (the window lost the focus) or lets it go on where it stood:
// no vertical blank, audio period or timer comes while it is held. Any host thread
// but the processor; no effect on the virtual clock.
void HoldClock(bool hold);
// While the wall clock is held: lets exactly the next vertical blank pass (with the
// audio periods and timers due up to it), then holds again at its moment. Nothing
// while the clock runs. Any host thread but the processor.
void StepClock();
// The game speed from now on, in per cent (one of kGameSpeeds): the vertical blanks
// come that much as often on the console's clock; audio periods and timers keep their
// times. The next blank comes one new interval after the last. Any host thread but
// the processor.
void SetGameSpeed(int percent);
// On the wall clock, for a host whose every wake-up costs much (the browser's, a task
// of its own): the processor's turn plans the next wake-up for the next blank up to
// `blanks` blanks past its time (at the game speed; a delay's end stays on time), and
// takes the audio periods due before that wake-up ahead in the turn
// (Backend::audioAhead), so that one turn takes `blanks` + 1 blanks. 0, the start of a
// run: every blank on time. Any host thread; the processor's next turn plans with it.
void SetBlankLag(int blanks);

// Notifies the exit callback at once, which runs on its thread; false when the program
// registered none. Safe from any thread. The kernel's tests use it; back-ends ask
// through leave::Request, which the console takes at its next vertical blank.
bool RequestExitCallback();

// For tests, benchmarks and fuzzers (run_on_console.cpp): boots a headless console
// (virtual clock unless options say otherwise), runs body on the thread "user_main" and returns when body returns or the console
// ends; every console thread has ended then. Returns the exit status (0 when body
// returned). Options may name a trace file or a WAV file for the mixed audio.
int RunOnConsole(const std::function<void()>& body, const Options& options = Options());

//----------------------------------------------------------------------------------
// The kernel, for the console's own parts. A device call takes the kernel lock,
// changes its state, and may block the calling console thread on a WaitQueue until
// an event wakes it.

// Every platform call passes here: if a more urgent thread has become ready, it
// takes the processor over before the call goes on.
void YieldPoint();

// Vertical blanks so far (0 before the first).
uint64_t VblankCount();
// Current console time.
Ticks Now();

//----------------------------------------------------------------------------------
// Video memory and the display.
constexpr uint32_t kVramBytes = 2u * 1024u * 1024u;
uint8_t* Vram();
// True when [p, p + bytes) lies inside video memory.
bool InVram(const void* p, size_t bytes);
// Notes that video memory may have changed through the console: the graphics engine
// ran a batch, the debug screen wrote, a file was read, the display was pointed at
// another buffer, or the processor's cache was written back (what a game calls
// after drawing with the processor). Any thread.
void NoteVramWrite();

//----------------------------------------------------------------------------------
// The trace: one event a line, "NAME N ...", N the vertical blank count.
bool TraceEnabled();
void Trace(const char* event, const char* format = nullptr, ...)
    __attribute__((format(printf, 2, 3)));
// Writes text as a C string literal body (quotes, backslashes, control bytes escaped).
std::string CEscape(const char* text, size_t length);

//----------------------------------------------------------------------------------
// A one-line message on standard error naming the subsystem: "audio: no sound device".
void Report(const char* subsystem, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace console
