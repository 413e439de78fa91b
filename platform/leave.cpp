// SPDX-License-Identifier: GPL-2.0-or-later
// Leaving from outside the game (see leave.h): a count the console takes at its
// vertical blanks, a semaphore that wakes the watchdog (both safe in a signal
// handler), and the watchdog. Rests on POSIX signals and semaphores.
#include "leave.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "capture.h"
#include "console.h"

namespace console::leave {
namespace {

// The requests since the process started (high 32 bits) and those the console has not
// taken yet (low 32 bits), in one word, so that the watchdog reads both at once: read
// apart, a request between the two reads was taken for one of an earlier run, and a
// second request then counted as the first.
std::atomic<uint64_t> gCounts{0};
#ifndef __EMSCRIPTEN__
static_assert(std::atomic<uint64_t>::is_always_lock_free, "a signal handler adds to the counts");
#endif
constexpr uint64_t kOneRequest = (uint64_t(1) << 32) + 1;
constexpr uint64_t kPendingMask = 0xFFFFFFFFu;
int RequestsIn(uint64_t counts) { return int(counts >> 32); }
int PendingIn(uint64_t counts) { return int(counts & kPendingMask); }
std::atomic<bool> gInstalled{false};
std::atomic<bool> gPlayAgain{false};  // run the program afresh once the console has ended

// Posted by every request and by the console's end: what the watchdog waits on.
struct Wake {
    sem_t sem;
    Wake() { sem_init(&sem, 0, 0); }
};
Wake gWake;

void OnSignal(int) { Request(); }

#ifndef __EMSCRIPTEN__
// How long the console has to end once asked; then the watchdog ends the process.
constexpr int kGraceSeconds = 3;
// How long the watchdog lets the outputs take to be written out and closed.
constexpr auto kCloseLimit = std::chrono::seconds(1);

// Ends the process as a leave would, the outputs closed as far as they go in a second.
[[noreturn]] void ForceEnd(bool askedAgain) {
    // Written straight to the descriptor: a stuck thread may hold standard error's lock.
    char line[128];
    int length = askedAgain ? std::snprintf(line, sizeof line,
                                            "console: asked again to leave: ending without waiting for the game\n")
                            : std::snprintf(line, sizeof line,
                                            "console: the game did not leave within %d s of being asked: ending it\n",
                                            kGraceSeconds);
    if (length > 0 && write(2, line, size_t(length)) < 0) {
    }  // nowhere left to say it
    capture::Abandon(kCloseLimit);
    // What the game printed, unless a stuck thread holds standard output.
    if (ftrylockfile(stdout) == 0) {
        fflush_unlocked(stdout);
        funlockfile(stdout);
    }
    _exit(capture::Failed() ? 3 : 0);
}

// Waits for the first request, then for the console's end: if a second request comes
// or the grace period passes first, ends the process itself.
void Watch() {
    // Requests of an earlier run of the console are done with; those not yet taken are
    // not (two signals may both come before the watch begins: the second still counts).
    const uint64_t counts = gCounts.load();
    const int before = RequestsIn(counts) - PendingIn(counts);
    while (!Ending() && RequestsIn(gCounts.load()) == before) {
        while (sem_wait(&gWake.sem) != 0 && errno == EINTR) {
        }
    }
    if (Ending()) return;
    HoldClock(false);  // a console held for the window's focus must see the request
    const int first = before + 1;  // the request the console was given its time for
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kGraceSeconds;
    for (;;) {
        if (RequestsIn(gCounts.load()) > first) ForceEnd(true);
        int waited = sem_clockwait(&gWake.sem, CLOCK_MONOTONIC, &deadline);
        if (Ending()) return;
        if (waited != 0 && errno == ETIMEDOUT) ForceEnd(false);
    }
}
#endif

}  // namespace

void Install() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
    gInstalled = true;
    // A run started afresh to play again comes with SIGINT and SIGTERM blocked (and one
    // may be waiting): they are taken from now on.
    sigset_t leaving;
    sigemptyset(&leaving);
    sigaddset(&leaving, SIGINT);
    sigaddset(&leaving, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &leaving, nullptr);
}

namespace {
void AddRequest() {
    gCounts.fetch_add(kOneRequest);  // lock-free: a signal handler calls this
    sem_post(&gWake.sem);
}
}  // namespace

void Request() {
    // A plain leave (a signal, the close button, Quit) ends the process even when a
    // play-again was asked for before: it is never run afresh after being told to end.
    gPlayAgain.store(false);
    AddRequest();
}

bool Take() {
    uint64_t counts = gCounts.load();
    while (!gCounts.compare_exchange_weak(counts, counts & ~kPendingMask)) {
    }
    return PendingIn(counts) > 0;
}

void RequestPlayAgain() {
    gPlayAgain.store(true);
    AddRequest();
}

bool PlayAgainRequested() { return gPlayAgain.load(); }

bool Requested() { return RequestsIn(gCounts.load()) > 0; }

void WakeWatch() { sem_post(&gWake.sem); }

void WatchUntilEnded() {
#ifdef __EMSCRIPTEN__
    // A page has no thread to watch from, and nothing in it waits on a host call.
    WaitUntilEnded();
#else
    if (gInstalled) Watch();
    else WaitUntilEnded();  // tests that boot consoles: nothing to watch for
#endif
}

}  // namespace console::leave
