// SPDX-License-Identifier: GPL-2.0-or-later
// The benchmarks' reporter: Google Benchmark's console output, then for each pair
// (our code, its peer) the ratio of their median CPU times over the repetitions.
// Rests on Google Benchmark 1.7.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace twbench {

// One comparison: our benchmark's name and its peer's, as registered.
struct Pair {
    std::string ours, peer;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(std::vector<Pair> pairs) : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name = run.run_name.str();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") median_[name] = run.GetAdjustedCPUTime();
            } else if (!run.error_occurred) {
                single_[name].push_back(run.GetAdjustedCPUTime());
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::printf("\nMedian CPU time, ours / peer (below 1: ours is faster):\n");
        for (const Pair& p : pairs_) {
            double ours = Median(p.ours), peer = Median(p.peer);
            if (ours <= 0 || peer <= 0) continue;
            std::printf("  %-44s %10.2f / %10.2f = %.3f\n", p.ours.c_str(), ours, peer, ours / peer);
        }
        std::fflush(stdout);
    }

private:
    // The aggregate median when there were repetitions, else the median of the runs.
    double Median(const std::string& name) {
        auto m = median_.find(name);
        if (m != median_.end()) return m->second;
        auto s = single_.find(name);
        if (s == single_.end() || s->second.empty()) return 0;
        std::vector<double> v = s->second;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }

    std::vector<Pair> pairs_;
    std::map<std::string, double> median_;
    std::map<std::string, std::vector<double>> single_;
};

}  // namespace twbench
