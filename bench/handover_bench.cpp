// SPDX-License-Identifier: GPL-2.0-or-later
// A hand-over of the console's processor: a switch between two fibers on one host
// thread (what the kernel does now), against its peer, two host threads handing a
// token back and forth through a semaphore each (what a kernel with one host thread
// per console thread must do). One iteration is a round trip: two hand-overs.
#include <semaphore.h>

#include <thread>
#include <vector>

#include "fiber.h"
#include "ratio_report.h"

namespace {

using console::fiber::Fiber;

Fiber* gHome = nullptr;
Fiber* gPartner = nullptr;

// The partner fiber: hands straight back, for ever (the benchmark's end leaves it).
void Partner(void*) {
    for (;;) console::fiber::Switch(gPartner, gHome);
}

void BM_FiberRoundTrip(benchmark::State& state) {
    gHome = console::fiber::OfHostThread();
    gPartner = console::fiber::Create(256 * 1024, Partner, nullptr);
    for (auto _ : state) console::fiber::Switch(gHome, gPartner);
    // gPartner waits inside its loop; its stack is simply let go (nothing lives there).
    console::fiber::Destroy(gPartner);
    console::fiber::Destroy(gHome);
}

void BM_HostThreadRoundTrip(benchmark::State& state) {
    sem_t ping, pong;
    sem_init(&ping, 0, 0);
    sem_init(&pong, 0, 0);
    bool stop = false;
    std::thread partner([&] {
        for (;;) {
            sem_wait(&ping);
            if (stop) return;
            sem_post(&pong);
        }
    });
    for (auto _ : state) {
        sem_post(&ping);
        sem_wait(&pong);
    }
    stop = true;
    sem_post(&ping);
    partner.join();
    sem_destroy(&ping);
    sem_destroy(&pong);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Processor time of the whole process: the partner thread's share counts too.
    benchmark::RegisterBenchmark("Handover/round-trip/fibers", BM_FiberRoundTrip)
        ->Unit(benchmark::kNanosecond)
        ->MeasureProcessCPUTime();
    benchmark::RegisterBenchmark("Handover/round-trip/host-threads", BM_HostThreadRoundTrip)
        ->Unit(benchmark::kNanosecond)
        ->MeasureProcessCPUTime();
    twbench::RatioReporter reporter(
        std::vector<twbench::Pair>{{"Handover/round-trip/fibers/process_time", "Handover/round-trip/host-threads/process_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
