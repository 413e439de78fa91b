// SPDX-License-Identifier: GPL-2.0-or-later
// The music player's channel callback against a bare libmad loop, both over the same
// tune held in memory; one iteration is one pass of the tune's worth of audio.
// Rests on the music player, libmad, a headless console and Google Benchmark.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "console.h"
#include "mp3_work.h"
#include "ratio_report.h"

namespace {

short gBlock[2 * twbench::kBlockPairs];
twbench::BareDecoder gBare;

// Pairs in one pass of the tune, as the bare loop decodes them.
long PairsInTune(const std::string& path) {
    twbench::BareOpen(gBare, path);
    long pairs = 0;
    while (twbench::BareFrame(gBare)) pairs += gBare.length;
    twbench::BareClose(gBare);
    return pairs;
}

void BM_Player(benchmark::State& state, std::string path) {
    long blocks = PairsInTune(path) / twbench::kBlockPairs;
    twbench::PlayerStart(path);
    twbench::PlayerBlock(gBlock);  // the first frame waits for a vertical blank
    for (auto _ : state) {
        for (long b = 0; b < blocks; b++) twbench::PlayerBlock(gBlock);
        benchmark::DoNotOptimize(gBlock);
    }
    state.SetItemsProcessed(state.iterations() * blocks * twbench::kBlockPairs);
}

void BM_Libmad(benchmark::State& state, std::string path) {
    twbench::BareOpen(gBare, path);
    long pairs = 0;
    for (auto _ : state) {
        twbench::BareRewind(gBare);
        while (twbench::BareFrame(gBare)) pairs += gBare.length;
        benchmark::DoNotOptimize(gBare.pairs);
    }
    state.SetItemsProcessed(pairs);
    twbench::BareClose(gBare);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    std::vector<twbench::Pair> pairs;
    for (const twbench::Tune& t : twbench::Tunes()) {
        std::string base = "Music/" + t.name;
        benchmark::RegisterBenchmark((base + "/player").c_str(), BM_Player, t.path)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark((base + "/libmad").c_str(), BM_Libmad, t.path)->Unit(benchmark::kMillisecond);
        pairs.push_back({base + "/player", base + "/libmad"});
    }
    int status = console::RunOnConsole([&] {
        twbench::RatioReporter reporter(pairs);
        benchmark::RunSpecifiedBenchmarks(&reporter);
    });
    benchmark::Shutdown();
    return status;
}
