#!/bin/sh
# Sets Quorvel up (see setup.sh) and runs every test: the unit and command
# tests (the engine, input and command tests once with each set of the
# engine's kernels), the desktop program's tests in a virtual X display, the
# same tests under AddressSanitizer and UndefinedBehaviorSanitizer, the checks
# of many inputs at once under ThreadSanitizer, bounded fuzzing runs of the
# engine, the page audit, page reading, sitemaps, Content-Type headers and
# the HTML report, a short run of the benchmarks, and the install and package
# checks.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh test
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset default -j"$jobs"

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset asan -j"$jobs"

step "Checking many inputs at once under ThreadSanitizer"
cmake --preset tsan
cmake --build --preset tsan -j"$jobs"
ctest --preset tsan -j"$jobs"

step "Fuzzing the engine and the page audit for ${QUORVEL_FUZZ_SECONDS:-60} seconds each, the dictionary for ${QUORVEL_SITE_FUZZ_SECONDS:-30}"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
mkdir -p fuzz-corpus fuzz-corpus-audit fuzz-corpus-input fuzz-corpus-report fuzz-corpus-sitemap \
    fuzz-corpus-content-type fuzz-corpus-dictionary
build-fuzz/fuzz/density_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -dict=fuzz/density.dict \
    -print_final_stats=1 fuzz-corpus fuzz/corpus
build-fuzz/fuzz/audit_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -timeout=10 -dict=fuzz/audit.dict \
    -print_final_stats=1 fuzz-corpus-audit fuzz/audit_corpus
build-fuzz/fuzz/dictionary_fuzz -max_total_time="${QUORVEL_SITE_FUZZ_SECONDS:-30}" -print_final_stats=1 \
    fuzz-corpus-dictionary fuzz/dictionary_corpus

step "Fuzzing page reading (sniffing and decoding) for ${QUORVEL_FUZZ_SECONDS:-60} seconds"
build-fuzz/fuzz/input_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -print_final_stats=1 \
    fuzz-corpus-input fuzz/input_corpus

step "Fuzzing sitemaps and Content-Type headers for ${QUORVEL_SITE_FUZZ_SECONDS:-30} seconds each"
build-fuzz/fuzz/sitemap_fuzz -max_total_time="${QUORVEL_SITE_FUZZ_SECONDS:-30}" -dict=fuzz/sitemap.dict \
    -print_final_stats=1 fuzz-corpus-sitemap fuzz/sitemap_corpus
build-fuzz/fuzz/content_type_fuzz -max_total_time="${QUORVEL_SITE_FUZZ_SECONDS:-30}" -print_final_stats=1 \
    fuzz-corpus-content-type fuzz/content_type_corpus

step "Fuzzing the HTML report for ${QUORVEL_REPORT_FUZZ_SECONDS:-30} seconds"
# Inputs of full length from the start: a report's strings are hostile only
# when they are long enough to hold markup, and a short run never grows them.
build-fuzz/fuzz/report_fuzz -max_total_time="${QUORVEL_REPORT_FUZZ_SECONDS:-30}" -dict=fuzz/report.dict \
    -max_len=2048 -len_control=0 -print_final_stats=1 fuzz-corpus-report

step "Benchmarks (a short run; see HACKING.md for the full one)"
build/bench/density_bench --benchmark_filter='/1M/' --benchmark_min_time=0.05
build/bench/decode_bench --benchmark_min_time=0.05
build/bench/report_bench --benchmark_filter='render/page/8' --benchmark_min_time=0.05
build/bench/audit_bench --benchmark_min_time=0.05
bench/site_bench.sh build 300 40 2

step "Install and package"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" scripts/install-check.sh

step "All tests passed"
