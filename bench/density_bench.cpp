// Benchmarks of the density check on realistic pages of 1, 8 and 64 MiB and
// on hostile inputs of 8 and 64 MiB, each beside a memcpy of the same bytes.
//
// Rows:
//   memcpy/<input>/<n>M   memcpy of the input into a buffer already mapped:
//                         the least any pass over those bytes can cost.
//   check/<case>/<n>M     quorvel::check(page, keyword) with the page moved
//                         in, as the command line moves the page it read into
//                         clean(). The copy of the page each call consumes is
//                         made before the timed region, and the result of the
//                         call before is freed there too.
//   clean/<input>/<n>M    quorvel::clean(page) alone, the page moved in the
//                         same way.
//   measure/<case>/<n>M   quorvel::measure(cleaned, keyword) alone, on the
//                         text clean() gave for that input.
// Every row's throughput is page bytes per second, so clean and measure add
// up to about check. The check rows also carry:
//   x_memcpy     the check's time over a memcpy of the same page, both taken
//                in this process;
//   occurrences  and density_pct, what the check found, so that a keyword
//                that should occur is seen to.
// After the runs a summary prints the table in MB/s (10^6 bytes per second)
// and whether each speed target is met.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "best_time_reporter.h"
#include "page_generator.h"
#include "quorvel/density.h"

namespace {

namespace qb = quorvel::bench;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The targets the summary checks.
constexpr double kTargetMBps = 1000.0;        // realistic 64 MiB page, at least 1 GB/s
constexpr double kAdversarialFactor = 3.0;    // per byte, against the realistic page
constexpr double kScaleExpected = 8.0;        // 64 MiB page against the 8 MiB one
constexpr double kScaleTolerance = 0.25;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Where the bytes of a benchmark come from. Each input is built once per
// size, the first time a benchmark asks for it, outside any timed loop.
struct Source {
    const char* name;
    std::string (*make)(std::size_t bytes);
};

// What a check row checks: an input and a keyword. A hostile case must stay
// within kAdversarialFactor of the realistic page per byte.
struct Case {
    const char* name;
    const Source* source;
    std::string keyword;
    bool adversarial;
};

const Source kPage{"page", [](std::size_t n) { return qb::realistic_page(n); }};
const Source kLtRun{"lt_run", [](std::size_t n) { return qb::repeated("<", n); }};
const Source kScriptOpeners{"script_openers", [](std::size_t n) { return qb::repeated("<script", n); }};
const Source kARun{"a_run", [](std::size_t n) { return qb::repeated("a", n); }};
const Source kAmpRun{"amp_run", [](std::size_t n) { return qb::repeated("&", n); }};
const Source kServerOpeners{"server_openers", [](std::size_t n) { return qb::repeated("<%", n); }};
const Source kUnclosedMeta{"unclosed_meta", [](std::size_t n) { return qb::unclosed_meta_page(n); }};

const std::vector<std::size_t> kPageSizes = {1, 8, 64};
const std::vector<std::size_t> kAdversarialSizes = {8, 64};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"page_zh", &kPage, std::string(qb::kChineseKeyword), false},
        {"page_latin", &kPage, std::string(qb::kLatinKeyword), false},
        {"absent_keyword", &kPage, std::string(qb::kAbsentKeyword), true},
        {"lt_run", &kLtRun, std::string(qb::kChineseKeyword), true},
        {"script_openers", &kScriptOpeners, std::string(qb::kChineseKeyword), true},
        // Every position of the text matches the keyword but for its last
        // letter: the worst case for a search that compares from the front.
        {"a_run_a31b", &kARun, std::string(31, 'a') + "b", true},
        {"amp_run", &kAmpRun, std::string(qb::kChineseKeyword), true},
        {"server_openers", &kServerOpeners, std::string(qb::kChineseKeyword), true},
        {"unclosed_meta", &kUnclosedMeta, std::string(qb::kChineseKeyword), true},
    };
    return all;
}

using Key = std::pair<const Source*, std::size_t>;

const std::string& input(const Source& source, std::size_t mib) {
    static std::map<Key, std::string> built;
    auto it = built.find({&source, mib});
    if (it == built.end()) it = built.emplace(Key{&source, mib}, source.make(mib * kMiB)).first;
    return it->second;
}

// The input as clean() leaves it, for the measure rows.
const std::string& cleaned(const Source& source, std::size_t mib) {
    static std::map<Key, std::string> done;
    auto it = done.find({&source, mib});
    if (it == done.end()) it = done.emplace(Key{&source, mib}, quorvel::clean(input(source, mib))).first;
    return it->second;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// What copying an input costs, taken in this process once per input: a
// memcpy into a buffer already mapped.
double memcpy_seconds(const Source& source, std::size_t mib) {
    static std::map<Key, double> taken;
    auto it = taken.find({&source, mib});
    if (it != taken.end()) return it->second;

    const std::string& in = input(source, mib);
    std::string dst(in.size(), '\0');
    // About 256 MiB copied, at least seven times, so that small inputs get
    // enough repetitions for a steady median.
    const std::size_t reps = std::max<std::size_t>(7, 256 / mib);
    std::vector<double> memcpys;
    for (std::size_t i = 0; i < reps; ++i) {
        const Clock::time_point t = Clock::now();
        std::memcpy(dst.data(), in.data(), in.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        memcpys.push_back(seconds_since(t));
    }
    return taken.emplace(Key{&source, mib}, median(memcpys)).first->second;
}

void set_bytes(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes));
}

void bm_memcpy(benchmark::State& state, const Source* source, std::size_t mib) {
    const std::string& in = input(*source, mib);
    std::string dst(in.size(), '\0');  // written once here, so no page is first touched while timed
    for (auto _ : state) {
        std::memcpy(dst.data(), in.data(), in.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    set_bytes(state, in.size());
}

// Outside the timed region: frees what the call before returned and makes
// the copy of the page the next call takes, so that neither the copy nor
// the freeing is timed, only the call on a page already in memory.
template <class Result>
void prepare(benchmark::State& state, Result& previous, std::string& page, const std::string& in) {
    state.PauseTiming();
    previous = Result{};
    page = in;
    state.ResumeTiming();
}

void bm_check(benchmark::State& state, const Case* c, std::size_t mib) {
    const std::string& in = input(*c->source, mib);
    const double memcpy_s = memcpy_seconds(*c->source, mib);
    std::uint64_t occurrences = 0;
    std::uint64_t tenths = 0;
    std::string page;
    quorvel::Check result;
    // The calls are timed by hand as well, to put the check's time beside the
    // memcpy taken above.
    double timed = 0;
    for (auto _ : state) {
        prepare(state, result, page, in);
        const Clock::time_point start = Clock::now();
        result = quorvel::check(std::move(page), c->keyword);
        timed += seconds_since(start);
        benchmark::DoNotOptimize(result.text.data());
        occurrences = result.outcome.occurrences;
        tenths = result.outcome.density_tenths;
    }
    set_bytes(state, in.size());
    state.counters["x_memcpy"] = timed / static_cast<double>(state.iterations()) / memcpy_s;
    state.counters["occurrences"] = static_cast<double>(occurrences);
    state.counters["density_pct"] = static_cast<double>(tenths) / 10.0;
}

void bm_clean(benchmark::State& state, const Source* source, std::size_t mib) {
    const std::string& in = input(*source, mib);
    std::size_t kept = 0;
    std::string page;
    std::string text;
    for (auto _ : state) {
        prepare(state, text, page, in);
        text = quorvel::clean(std::move(page));
        benchmark::DoNotOptimize(text.data());
        kept = text.size();
    }
    set_bytes(state, in.size());
    // How large the cleaned text is against the page: above 1 when the meta
    // contents are repeated in front of it.
    state.counters["kept_ratio"] = static_cast<double>(kept) / static_cast<double>(in.size());
}

void bm_measure(benchmark::State& state, const Case* c, std::size_t mib) {
    const std::string& in = input(*c->source, mib);
    const std::string& text = cleaned(*c->source, mib);
    for (auto _ : state) {
        quorvel::Outcome outcome = quorvel::measure(text, c->keyword);
        benchmark::DoNotOptimize(outcome.occurrences);
    }
    // Page bytes, not cleaned bytes, so that the row adds up with clean.
    set_bytes(state, in.size());
}

// One row of the summary: which benchmark, what it ran on.
enum class Kind { Memcpy, Check, Clean, Measure };
struct Row {
    std::string name;
    Kind kind;
    const Source* source;
    const Case* check_case;  // for Check and Measure rows
    std::size_t mib;
};

std::vector<Row>& rows() {
    static std::vector<Row> all;
    return all;
}

std::string row_name(const char* what, const char* on, std::size_t mib) {
    return std::string(what) + "/" + on + "/" + std::to_string(mib) + "M";
}

// Registers, for each input and size: its memcpy, the checks on it, its
// clean and the measures on it, in that order so that each check is printed
// next to the memcpy of its bytes.
void register_all() {
    std::vector<Key> inputs;
    for (const Case& c : cases()) {
        for (const std::size_t mib : c.adversarial ? kAdversarialSizes : kPageSizes) {
            if (std::find(inputs.begin(), inputs.end(), Key{c.source, mib}) == inputs.end()) {
                inputs.emplace_back(c.source, mib);
            }
        }
    }
    for (const Key& key : inputs) {
        const Source* source = key.first;
        const std::size_t mib = key.second;
        const auto applies = [source, mib](const Case& c) {
            const auto& sizes = c.adversarial ? kAdversarialSizes : kPageSizes;
            return c.source == source && std::find(sizes.begin(), sizes.end(), mib) != sizes.end();
        };
        std::string name = row_name("memcpy", source->name, mib);
        benchmark::RegisterBenchmark(name.c_str(), bm_memcpy, source, mib)->UseRealTime();
        rows().push_back({name, Kind::Memcpy, source, nullptr, mib});
        for (const Case& c : cases()) {
            if (!applies(c)) continue;
            name = row_name("check", c.name, mib);
            benchmark::RegisterBenchmark(name.c_str(), bm_check, &c, mib)->UseRealTime();
            rows().push_back({name, Kind::Check, source, &c, mib});
        }
        name = row_name("clean", source->name, mib);
        benchmark::RegisterBenchmark(name.c_str(), bm_clean, source, mib)->UseRealTime();
        rows().push_back({name, Kind::Clean, source, nullptr, mib});
        for (const Case& c : cases()) {
            if (!applies(c)) continue;
            name = row_name("measure", c.name, mib);
            benchmark::RegisterBenchmark(name.c_str(), bm_measure, &c, mib)->UseRealTime();
            rows().push_back({name, Kind::Measure, source, &c, mib});
        }
    }
}

double mbps(std::size_t bytes, double seconds) { return static_cast<double>(bytes) / seconds / 1e6; }

const char* verdict(bool met) { return met ? "MET " : "MISS"; }

void print_summary(const qb::BestTimeReporter& rep) {
    const auto time_of = [&rep](Kind kind, const std::string& case_or_source, std::size_t mib) {
        for (const Row& r : rows()) {
            const char* name = r.check_case ? r.check_case->name : r.source->name;
            if (r.kind == kind && r.mib == mib && case_or_source == name) return rep.seconds(r.name);
        }
        return std::optional<double>{};
    };

    std::printf("\nSummary: MB/s is 10^6 page bytes per second; x_memcpy is the row's time over the memcpy\n"
                "of the same bytes in this run; best time of the repetitions.\n");
    std::printf("%-36s %12s %10s %12s\n", "benchmark", "bytes", "MB/s", "x_memcpy");
    for (const Row& r : rows()) {
        const std::optional<double> s = rep.seconds(r.name);
        if (!s) continue;
        const std::size_t bytes = input(*r.source, r.mib).size();
        if (r.kind == Kind::Measure && cleaned(*r.source, r.mib).empty()) {
            // Nothing was left to count: the figure would only time the call.
            std::printf("%-36s %12zu %10s %12s\n", r.name.c_str(), bytes, "(no text)", "-");
            continue;
        }
        const std::optional<double> mem = time_of(Kind::Memcpy, r.source->name, r.mib);
        std::printf("%-36s %12zu %10.1f", r.name.c_str(), bytes, mbps(bytes, *s));
        if (mem) {
            std::printf(" %12.2f\n", *s / *mem);
        } else {
            std::printf(" %12s\n", "-");
        }
    }

    std::printf("\nTargets:\n");
    const std::optional<double> page64 = time_of(Kind::Check, "page_zh", 64);
    const std::optional<double> page8 = time_of(Kind::Check, "page_zh", 8);
    if (page64) {
        const double v = mbps(input(kPage, 64).size(), *page64);
        std::printf("  [%s] realistic 64 MiB page, keyword %s: %.1f MB/s (target >= %.0f MB/s)\n",
                    verdict(v >= kTargetMBps), std::string(qb::kChineseKeyword).c_str(), v, kTargetMBps);
    }
    if (page64 && page8) {
        // Whole-page times: the two pages are 64 and 8 MiB to within a few hundred bytes.
        const double ratio = *page64 / *page8;
        const double lo = kScaleExpected * (1 - kScaleTolerance);
        const double hi = kScaleExpected * (1 + kScaleTolerance);
        std::printf("  [%s] 64 MiB page takes %.2f x the 8 MiB page's time (target %.1f .. %.1f)\n",
                    verdict(ratio >= lo && ratio <= hi), ratio, lo, hi);
    }
    bool any_adversarial = false;
    for (const Case& c : cases()) {
        if (!c.adversarial) continue;
        for (const std::size_t mib : kAdversarialSizes) {
            const std::optional<double> s = time_of(Kind::Check, c.name, mib);
            const std::optional<double> page = time_of(Kind::Check, "page_zh", mib);
            if (!s || !page) continue;
            if (!any_adversarial) {
                std::printf("  hostile inputs, time per byte over the realistic page's of the same size "
                            "(target <= %.1f):\n",
                            kAdversarialFactor);
                any_adversarial = true;
            }
            const double per_byte = *s / static_cast<double>(input(*c.source, mib).size());
            const double page_per_byte = *page / static_cast<double>(input(kPage, mib).size());
            const double factor = per_byte / page_per_byte;
            std::printf("    [%s] %-28s %6.2f\n", verdict(factor <= kAdversarialFactor),
                        row_name("check", c.name, mib).c_str(), factor);
        }
    }
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    register_all();
    qb::BestTimeReporter reporter(benchmark::ConsoleReporter::OO_None);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    print_summary(reporter);
    benchmark::Shutdown();
    return 0;
}
