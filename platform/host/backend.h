// SPDX-License-Identifier: GPL-2.0-or-later
// The contract between the console and a back-end (the host's screen, controller,
// sound and clock), in the manner of SDL's driver tables: first the calls a back-end
// gets, then the calls it may make. host/headless.cpp is the short template for a new
// port; host/window.cpp (SDL2) and host/browser.cpp (emscripten) are the full ones.
#pragma once
#include <cstdint>

#include "console.h"
#include "leave.h"
#include "messages.h"

namespace console {

// What a vertical blank hands the back-end: the frame shown, and what the player is
// to be told of the game with it.
struct Frame {
    // The picture shown (480 x 272, 512 pixels a line), or null while the display is
    // off.
    const uint32_t* picture = nullptr;
    uint64_t vblank = 0;  // the blank's number
    // False when no write to video memory that the console knows of (see
    // NoteVramWrite) came since the last frame: the picture changed then only if the
    // game's own code wrote into the shown buffer.
    bool noted = false;
    // "user_main" sleeps with no call left to wake it (sceKernelSleepThread or
    // sceKernelSleepThreadCB): the game waits for nothing but HOME. Once true, true for
    // the rest of the run.
    bool mainAsleep = false;
};

//----------------------------------------------------------------------------------
// What the console calls. Every back-end fills every entry; the core never tests for
// a missing one.
struct Backend {
    const char* name;
    // Opens the back-end's devices. False: a fatal problem, already reported.
    bool (*open)(const Options& options);
    // The entries from here to cue are called by the console's devices alone
    // (devices.cpp), on the processor, under the kernel's lock: copy, don't block.
    // At every vertical blank, after sampleButtons: the frame shown.
    void (*present)(const Frame& frame);
    // At every vertical blank: the buttons held (PSP_CTRL_* bits). PSP_CTRL_HOME in the
    // result means "leave through the HOME menu, confirmed". `awaited`: a thread of the
    // game waits for this blank (to read the buttons, or to show what it drew). The
    // blanks of a console woken late pass in one go, and the game, woken by the first,
    // runs only after the last of them, reading that one's buttons: the others are not
    // awaited.
    uint32_t (*sampleButtons)(uint64_t vblank, bool awaited);
    // One period of the hardware's mixed output: `count` pairs, left and right.
    // `ahead`: pairs' time until the period is due, when it is taken ahead of its time
    // (audioAhead); 0 when it is taken at or after it.
    void (*audio)(const int16_t* pairs, int count, int ahead);
    // Pairs handed to the sound device and not yet played; -1 when there is no
    // device (the wall clock alone paces the audio then).
    int (*audioQueued)(void);
    // A sound effect starts in the period just handed to `audio`, `pair` pairs into it,
    // at blank `vblank`: the back-end tells the player in ways other than sound (a
    // rumble, a flash), as near to when the sound is heard as it can.
    void (*cue)(uint64_t vblank, int pair);
    // Pairs the sound device should hold just after a period is handed to it: the
    // periods' pace follows the device so that its queue stays there. The queue's low
    // point, just before the next period, is this less one period (less how late that
    // period comes): what a stall of the host may take before the sound breaks.
    int audioQueueTarget;
    // Runs on the process's main thread until the console has ended.
    void (*run)(void);
    // The console has begun to end: run() should return soon. Called once per run,
    // on any thread, under the kernel's lock: wake run(), don't block.
    void (*ending)(void);
    // Closes the devices; called once, after the console has ended.
    void (*close)(void);
    // True when the back-end's time is the wall clock.
    bool realClock;
    // On the wall clock, when an audio period is taken (it wakes nobody by itself):
    // false: at the next wake-up at or after its time, at most a blank late, which a
    // device queue of two periods absorbs (the window); true: ahead of its time, as
    // soon as the processor has nothing to run and the period is the next event, due
    // before the next wake-up (the page, whose sound is fed by its turns alone: every
    // period reaches it early, in the turns the blanks make, not in turns of its own).
    // Nothing of the console happens between then and the period's time, so the
    // period holds what it would hold on time; the pace of the periods allows for how
    // far ahead it was taken (its queue is counted as at the period's time).
    bool audioAhead;
};

// Blanks between two comparisons of the picture in `present` while Frame::noted is
// false, for the back-ends that keep the picture only when it changed (the window, the
// page): a game that draws into the shown buffer with the processor alone, and never
// writes the cache back, is seen this many blanks late at most.
constexpr int kQuietCompareBlanks = 15;


// For `cue`: the milliseconds until a sound starting `pair` pairs into the period just
// handed over is heard, when the device holds `queuedPairs` (counted after the period
// went in; -1, no device: at once) and plays them in order.
inline int CueDelayMs(int queuedPairs, int periodPairs, int pair) {
    if (queuedPairs < 0) return 0;
    const int ahead = (queuedPairs > periodPairs ? queuedPairs - periodPairs : 0) + pair;
    return int((int64_t(ahead) * 1000 + kAudioRate / 2) / kAudioRate);
}

const Backend* HeadlessBackend();
const Backend* WindowBackend();

//----------------------------------------------------------------------------------
// What a back-end may call, and nothing more of the console (declared where they live):
//   Ending(), WaitUntilEnded()      whether the console is ending; wait for it (console.h)
//   VblankCount(), Now()            the vertical blanks so far, console time (console.h)
//   HoldClock()                     hold the wall clock while the player is away, and
//                                   let it go on (console.h; not from the processor)
//   Report()                        one line on standard error, kept as a message
//                                   (console.h)
//   messages::Current(), ...        the messages to show over the picture (messages.h)
//   leave::Request(),               leave as HOME confirmed does, or leave and play
//   leave::RequestPlayAgain()       again (any thread, signal handlers too; leave.h)
//   leave::WatchUntilEnded()        the watchdog, on a host thread with nothing else
//                                   to do while the console runs; leave::WakeWatch()
//                                   from `ending` (leave.h)
// and the host pieces beside it in host/: the player's shell (shell.h), held buttons
// (held.h), scripts (script.h), settings, user folders and screenshots. Buttons,
// pictures and sound pass only through the entries above, and what a back-end is to
// know of the game at each blank comes down with it (Frame), never asked for.

}  // namespace console
