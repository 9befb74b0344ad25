#!/bin/sh
# Sets Quorvel up (see setup.sh) and runs every test: the unit and command
# tests (the engine and command tests once with each set of the engine's
# kernels), the desktop program's tests in a virtual X display, the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer, a bounded fuzzing
# run of the engine, a short run of the benchmarks, and the install and
# package checks.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

step() { printf '\n=== %s\n' "$*"; }

step "Tests"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset default -j"$jobs"

step "Tests under AddressSanitizer and UndefinedBehaviorSanitizer"
cmake --preset asan
cmake --build --preset asan -j"$jobs"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --preset asan -j"$jobs"

step "Fuzzing the engine for ${QUORVEL_FUZZ_SECONDS:-60} seconds"
cmake --preset fuzz
cmake --build --preset fuzz -j"$jobs"
mkdir -p fuzz-corpus
build-fuzz/fuzz/density_fuzz -max_total_time="${QUORVEL_FUZZ_SECONDS:-60}" -dict=fuzz/density.dict \
    -print_final_stats=1 fuzz-corpus fuzz/corpus

step "Benchmarks (a short run; see README for the full one)"
build/bench/density_bench --benchmark_filter='/1M/' --benchmark_min_time=0.05

step "Install and package"
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" scripts/install-check.sh

step "All tests passed"
