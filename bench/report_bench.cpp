// Benchmarks of the HTML report: rendering the audit of one big page, and of a
// site of many pages with its overview.
//
// Rows:
//   render/page/<n>M     one realistic page of n MiB, cleaned by the engine,
//                        with three keywords (the most positions an audit
//                        keeps for the frequent one): the report shows the
//                        first 200 KB of the text once per keyword.
//   render/site/<pages>  that many pages of 64 KiB with the same keywords:
//                        the overview's table grows with the pages.
// Each row carries the report's size in bytes (report_bytes); throughput is
// report bytes per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "page_generator.h"
#include "quorvel/density.h"
#include "quorvel/report.h"

namespace {

namespace qb = quorvel::bench;
namespace audit = quorvel::audit;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The keyword's positions in the text, found byte for byte, the first
// kMaxPositions of them, and their spread.
void place(audit::KeywordAudit& k, std::string_view text, std::uint64_t characters) {
    std::string needle = k.keyword;
    std::erase(needle, ' ');
    if (needle.empty() || characters == 0) return;
    std::size_t measured = 0;
    std::uint64_t units = 0;
    for (std::size_t at = text.find(needle); at != std::string_view::npos; at = text.find(needle, at + 1)) {
        units += quorvel::utf16_length(text.substr(measured, at - measured));
        measured = at;
        if (k.positions.size() < audit::kMaxPositions) k.positions.push_back(units);
        ++k.spread[units * audit::kSlices / characters];
    }
}

audit::PageAudit page_audit(std::size_t bytes) {
    audit::PageAudit a;
    a.cleaned = quorvel::clean(qb::realistic_page(bytes));
    a.characters = quorvel::utf16_length(a.cleaned);
    for (const std::string_view kw : {qb::kChineseKeyword, std::string_view("SEO"), qb::kAbsentKeyword}) {
        audit::KeywordAudit k;
        k.keyword = std::string(kw);
        k.outcome = quorvel::measure(a.cleaned, kw);
        if (k.outcome.counted()) k.verdict = audit::Verdict::Within;
        place(k, a.cleaned, a.characters);
        for (auto& r : k.regions) {
            r.characters = 40;
            r.occurrences = 1;
        }
        a.keywords.push_back(std::move(k));
    }
    for (const char* t : {"关键字", "网站", "优化", "内容", "搜索", "引擎", "页面", "用户", "标题", "链接"}) {
        a.top_terms.push_back({t, 1000, 25});
        a.top_phrases.push_back({std::string(t) + "优化", 500, 12});
    }
    return a;
}

void run(benchmark::State& state, const std::vector<quorvel::report::Page>& pages) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string html = quorvel::report::render(pages, audit::Options{});
        bytes = html.size();
        benchmark::DoNotOptimize(html.data());
    }
    state.counters["report_bytes"] = static_cast<double>(bytes);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void render_page(benchmark::State& state) {
    const audit::PageAudit a = page_audit(static_cast<std::size_t>(state.range(0)) * kMiB);
    const std::vector<quorvel::report::Page> pages = {{"big.html", "UTF-8", a}};
    run(state, pages);
}
BENCHMARK(render_page)->Name("render/page")->Arg(1)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void render_site(benchmark::State& state) {
    const audit::PageAudit a = page_audit(64 * 1024);
    std::vector<std::string> names;
    for (std::int64_t i = 0; i < state.range(0); ++i) names.push_back("site/page-" + std::to_string(i) + ".html");
    std::vector<quorvel::report::Page> pages;
    for (const auto& n : names) pages.push_back({n, "GBK", a});
    run(state, pages);
}
BENCHMARK(render_site)->Name("render/site")->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
