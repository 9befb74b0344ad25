// Benchmarks of the page audit: the realistic page of 8 MiB, 1 MiB of nested
// <div> and 10 MiB of <b>, each audited for two keywords by one Auditor
// whose lexicon is loaded before the timing starts, as a program loads it
// once. Each call gets its own copy of the page, made outside the timed
// region. Throughput is page bytes per second. After the runs a summary
// prints MB/s (10^6 bytes per second) and whether each target is met: the
// realistic page at 10 MB/s or more, and the hostile inputs no slower per
// byte than three times the realistic page.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "best_time_reporter.h"
#include "page_generator.h"
#include "quorvel/auditor.h"

namespace {

namespace qb = quorvel::bench;

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr double kTargetMBps = 10.0;
constexpr double kHostileFactor = 3.0;

struct Input {
    const char* name;
    std::string page;
};

std::vector<Input>& inputs() {
    static std::vector<Input> all = {
        {"audit/realistic/8M", qb::realistic_page(8 * kMiB)},
        {"audit/nested_div/1M", qb::repeated("<div>", kMiB)},
        {"audit/bold/10M", qb::repeated("<b>", 10 * kMiB)},
    };
    return all;
}

const quorvel::audit::Auditor& auditor() {
    static const quorvel::audit::Auditor a;
    return a;
}

void bm_audit(benchmark::State& state, const Input* in) {
    const std::vector<std::string> keywords = {std::string(qb::kChineseKeyword), std::string(qb::kLatinKeyword)};
    const quorvel::audit::Options options;
    std::uint64_t occurrences = 0;
    std::size_t terms = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::string page = in->page;
        state.ResumeTiming();
        const quorvel::audit::PageAudit a = auditor().audit(std::move(page), keywords, options);
        benchmark::DoNotOptimize(a.characters);
        occurrences = a.keywords[0].outcome.occurrences;
        terms = a.top_terms.size();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(in->page.size()));
    state.counters["occurrences"] = static_cast<double>(occurrences);
    state.counters["top_terms"] = static_cast<double>(terms);
}

void print_summary(const qb::BestTimeReporter& rep) {
    std::printf("\nSummary (best time of the repetitions):\n%-24s %12s %10s %14s\n", "benchmark", "bytes", "MB/s",
                "ns per byte");
    std::optional<double> realistic;
    for (const Input& in : inputs()) {
        const auto s = rep.seconds(in.name);
        if (!s) continue;
        const double per_byte = *s / static_cast<double>(in.page.size());
        if (&in == &inputs()[0]) realistic = per_byte;
        std::printf("%-24s %12zu %10.1f %14.2f\n", in.name, in.page.size(), 1e-6 / per_byte, per_byte * 1e9);
    }
    if (!realistic) return;
    std::printf("\nTargets:\n");
    const double mbps = 1e-6 / *realistic;
    std::printf("  %s realistic 8 MiB page at >= %.0f MB/s: %.1f MB/s\n", mbps >= kTargetMBps ? "MET " : "MISS",
                kTargetMBps, mbps);
    for (std::size_t i = 1; i < inputs().size(); ++i) {
        const auto s = rep.seconds(inputs()[i].name);
        if (!s) continue;
        const double ratio = *s / static_cast<double>(inputs()[i].page.size()) / *realistic;
        std::printf("  %s %s per byte <= %.0f x the realistic page: %.2f x\n",
                    ratio <= kHostileFactor ? "MET " : "MISS", inputs()[i].name, kHostileFactor, ratio);
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    auditor().prepare({}, true);
    for (const Input& in : inputs()) {
        benchmark::RegisterBenchmark(in.name, bm_audit, &in)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    qb::BestTimeReporter rep;
    benchmark::RunSpecifiedBenchmarks(&rep);
    print_summary(rep);
    benchmark::Shutdown();
    return 0;
}
