#!/bin/sh
# Start-up time of quorvel beside WebKit's MiniBrowser loading the same page:
# the wall time of each whole process from its start until its page view has
# finished loading the page (load_probe.so ends it there).
#   bench/desktop/startup.sh BUILD_DIR [RUNS]
# Needs an X display (for example: xvfb-run -a bench/desktop/startup.sh build).
set -eu
build=$(cd "$1" && pwd)
runs=${2:-20}
probe="$build/bench/desktop/load_probe.so"
quorvel="$build/app/quorvel"
minibrowser=$(ls /usr/lib/*/webkit2gtk-4.1/MiniBrowser | head -n 1)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" NO_AT_BRIDGE=1

# The page as quorvel writes it, for MiniBrowser to load.
LD_PRELOAD="$probe" "$quorvel"
page="file://$work/temp.htm"

# Prints the median, minimum and maximum wall time in milliseconds of RUNS
# runs of the command.
time_runs() {
    i=0
    : > "$work/times"
    while [ "$i" -lt "$runs" ]; do
        start=$(date +%s%N)
        LD_PRELOAD="$probe" "$@" > /dev/null 2>&1
        end=$(date +%s%N)
        echo $(( (end - start) / 1000 )) >> "$work/times"
        i=$((i + 1))
    done
    sort -n "$work/times" | awk '{ v[NR] = $1 } END {
        m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
        printf "median %.1f ms  min %.1f ms  max %.1f ms  (%d runs)\n", m / 1000, v[1] / 1000, v[NR] / 1000, NR }'
}

# One run of each first, so that both start from a warm file cache.
LD_PRELOAD="$probe" "$minibrowser" "$page" > /dev/null 2>&1
printf 'quorvel:     '; time_runs "$quorvel"
printf 'MiniBrowser: '; time_runs "$minibrowser" "$page"
