// A console reporter that also keeps each benchmark's best time per
// iteration (the least disturbed by anything else running on the machine
// when repetitions are asked for), for the summaries the benchmarks print
// after their runs.
#ifndef QUORVEL_BENCH_BEST_TIME_REPORTER_H
#define QUORVEL_BENCH_BEST_TIME_REPORTER_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::bench {

class BestTimeReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred || r.iterations <= 0) continue;
            const double s = r.real_accumulated_time / static_cast<double>(r.iterations);
            const auto [it, fresh] = best_.try_emplace(r.run_name.function_name, s);
            if (!fresh) it->second = std::min(it->second, s);
        }
    }

    // Seconds per iteration of the named benchmark at its best, if it ran.
    std::optional<double> seconds(const std::string& name) const {
        const auto it = best_.find(name);
        if (it == best_.end()) return std::nullopt;
        return it->second;
    }

private:
    std::map<std::string, double> best_;
};

}  // namespace quorvel::bench

#endif
