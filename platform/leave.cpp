// Leaving from outside the game (see leave.h): a flag the console reads at its
// vertical blanks, a semaphore that wakes the watchdog (both safe in a signal
// handler), and the watchdog thread. Rests on POSIX signals and semaphores.
#include "leave.h"

#include <semaphore.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <thread>

#include "capture.h"
#include "console.h"

namespace console::leave {
namespace {

// How long the console has to end once asked; then the watchdog ends the process.
constexpr int kGraceSeconds = 3;
// How long the watchdog lets the outputs take to be written out and closed.
constexpr auto kCloseLimit = std::chrono::seconds(1);

std::atomic<bool> gPending{false};
std::atomic<bool> gWatching{false};
sem_t gWake;

void OnSignal(int) { Request(); }

// Waits for the first request, then for the console's end: if a second request comes
// or the grace period passes first, closes the outputs (as far as they go in a second)
// and ends the process with the status a leave has.
void Watch() {
    while (sem_wait(&gWake) != 0) {
    }
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kGraceSeconds;
    int waited;
    while ((waited = sem_clockwait(&gWake, CLOCK_MONOTONIC, &deadline)) != 0 && errno == EINTR) {
    }
    // Written straight to the descriptor: a stuck thread may hold standard error's lock.
    char line[128];
    int length = waited == 0 ? std::snprintf(line, sizeof line,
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

}  // namespace

void Install() {
    sem_init(&gWake, 0, 0);
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    action.sa_handler = OnSignal;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    action.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &action, nullptr);
    sigaction(SIGXFSZ, &action, nullptr);
    gWatching = true;
    std::thread(Watch).detach();
}

void Request() {
    gPending.store(true);
    if (gWatching.load()) sem_post(&gWake);
}

bool Take() { return gPending.exchange(false); }

}  // namespace console::leave
