// SPDX-License-Identifier: GPL-2.0-or-later
// What waking costs on this host, for reading the idle figures of the running game:
// a clock thread sleeps until the next tick, RATE times a second, and hands over to a
// second thread that hands straight back (two semaphores), so each tick is one timed
// wake-up and two hand-overs. Runs until killed; measure it with cpu_use.sh, e.g.
//   bench/cpu_use.sh 1 20 wakeup_floor -- build/bench/bench/wakeup_floor 100
// Rests on POSIX semaphores and clock_nanosleep only.
#include <semaphore.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {
sem_t gPing, gPong;
}

int main(int argc, char** argv) {
    long rate = argc == 2 ? std::strtol(argv[1], nullptr, 10) : 0;
    if (rate < 1 || rate > 100000) {
        std::fprintf(stderr, "usage: wakeup_floor TICKS_PER_SECOND\n");
        return 2;
    }
    sem_init(&gPing, 0, 0);
    sem_init(&gPong, 0, 0);
    std::thread partner([] {
        for (;;) {
            sem_wait(&gPing);
            sem_post(&gPong);
        }
    });
    partner.detach();
    const long step = 1000000000L / rate;
    timespec next;
    clock_gettime(CLOCK_MONOTONIC, &next);
    for (;;) {
        next.tv_nsec += step;
        while (next.tv_nsec >= 1000000000L) next.tv_nsec -= 1000000000L, next.tv_sec++;
        clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next, nullptr);
        sem_post(&gPing);
        sem_wait(&gPong);
    }
}
