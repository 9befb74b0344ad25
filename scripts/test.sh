#!/bin/sh
# Sets Quorvel up (see setup.sh) and runs every test: the unit and command
# tests, the desktop program's tests in a virtual X display, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, the parallel checks
# under ThreadSanitizer, bounded fuzzing runs of the engine, the page audit,
# page reading, sitemaps, Content-Type headers and the HTML report, a short
# run of the benchmarks, and the install and package checks.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build --output-on-failure -j"$jobs"

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQUORVEL_SANITIZE=address,undefined -DQUORVEL_BENCH=OFF
cmake --build build-asan -j"$jobs"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --test-dir build-asan --output-on-failure -j"$jobs"

step "Checking many inputs at once under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_SANITIZE=thread -DQUORVEL_GUI=OFF \
    -DQUORVEL_BENCH=OFF
cmake --build build-tsan --target schedule_test site_cli_test cli_test report_cli_test quorvel-density -j"$jobs"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tests/tsan.supp"
for t in schedule_test site_cli_test cli_test report_cli_test; do
    build-tsan/tests/$t --gtest_brief=1
done
unset TSAN_OPTIONS

step "Engine, input and command tests with only the portable scans (no AVX2)"
cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_ENGINE_SIMD=OFF -DQUORVEL_GUI=OFF \
    -DQUORVEL_BENCH=OFF
cmake --build build-portable --target engine_test input_test cli_test -j"$jobs"
build-portable/tests/engine_test --gtest_brief=1
build-portable/tests/input_test --gtest_brief=1
build-portable/tests/cli_test --gtest_brief=1

step "Fuzzing the engine and the page audit for ${QUORVEL_FUZZ_SECONDS:-60} seconds each"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVEL_FUZZ=ON \
    -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
cmake --build build-fuzz --target density_fuzz audit_fuzz input_fuzz report_fuzz sitemap_fuzz content_type_fuzz \
    -j"$jobs"
mkdir -p fuzz-corpus fuzz-corpus-audit fuzz-corpus-input fuzz-corpus-report fuzz-corpus-sitemap \
    fuzz-corpus-content-type
build-fuzz/fuzz/density_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -dict=fuzz/density.dict \
    -print_final_stats=1 fuzz-corpus fuzz/corpus
build-fuzz/fuzz/audit_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -timeout=10 -dict=fuzz/audit.dict \
    -print_final_stats=1 fuzz-corpus-audit fuzz/audit_corpus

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

step "Benchmarks (a short run; see README for the full one)"
build/bench/density_bench --benchmark_filter='/1M/' --benchmark_min_time=0.05
build/bench/decode_bench --benchmark_min_time=0.05
build/bench/report_bench --benchmark_filter='render/page/8' --benchmark_min_time=0.05
build/bench/audit_bench --benchmark_min_time=0.05
bench/site_bench.sh build 300 40 2

step "Install and package"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" scripts/install-check.sh

step "All tests passed"
