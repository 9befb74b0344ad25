#!/bin/sh
# Whole-program timing of quorvel-density on many pages, with hyperfine:
#  - a generated folder of PAGES pages of 20 to 200 KB (made once, under
#    BUILD_DIR/bench-site-PAGES): -j 1 against -j 2, against the targets of
#    -j 2 at least 1.7 x as fast as -j 1 and the check of the whole folder
#    (-j as many as the cores) at 400 MB/s or more;
#  - SMALL pages of 1 to 2 KB (made once, under BUILD_DIR/bench-small-SMALL):
#    -j 1, 2, 16, 64 and 1024, against the target of every -j no slower
#    than -j 1 (these pages are CPU work: only as many are checked at once
#    as there are cores, whatever -j says);
#  - ADDRESSES pages from a local server that answers each request after
#    20 ms: -j 1 against -j 16, against the target of at least 8 x as fast.
#   bench/site_bench.sh BUILD_DIR [PAGES [ADDRESSES [RUNS [SMALL]]]]   (default 10000 500 5 10000)
# Needs hyperfine and python3; BUILD_DIR holds quorvel-density and make_site
# (a Release build: cmake --build BUILD_DIR --target quorvel-density make_site).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
pages=${2:-10000}
addresses=${3:-500}
runs=${4:-5}
small=${5:-10000}
density="$build/cli/quorvel-density"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

site="$build/bench-site-$pages"
if [ ! -f "$site/.complete" ]; then
    rm -rf "$site"
    "$build/bench/make_site" "$site" "$pages"
    touch "$site/.complete"
fi
bytes=$(find "$site" -name '*.html' -printf '%s\n' | awk '{ s += $1 } END { print s }')
# From the page cache, as a site being built has just been written.
find "$site" -name '*.html' -exec cat {} + > /dev/null

hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/folder.json" \
    -n "j1" "$density -j 1 -r -k 关键字 $site > /dev/null" \
    -n "j2" "$density -j 2 -r -k 关键字 $site > /dev/null" \
    -n "default" "$density -r -k 关键字 $site > /dev/null"

tiny="$build/bench-small-$small"
if [ ! -f "$tiny/.complete" ]; then
    rm -rf "$tiny"
    "$build/bench/make_site" "$tiny" "$small" 1 2
    touch "$tiny/.complete"
fi
find "$tiny" -name '*.html' -exec cat {} + > /dev/null
hyperfine --style basic --warmup 1 --runs "$runs" --export-json "$work/small.json" \
    -n "j1" "$density -j 1 -r -k 关键字 $tiny > /dev/null" \
    -n "j2" "$density -j 2 -r -k 关键字 $tiny > /dev/null" \
    -n "j16" "$density -j 16 -r -k 关键字 $tiny > /dev/null" \
    -n "j64" "$density -j 64 -r -k 关键字 $tiny > /dev/null" \
    -n "j1024" "$density -j 1024 -r -k 关键字 $tiny > /dev/null"

# The server serves a copy of the first ADDRESSES pages.
mkdir "$work/served"
find "$site" -name '*.html' | sort | head -n "$addresses" | while read -r f; do
    cp "$f" "$work/served/"
done
mkfifo "$work/hold"
python3 "$here/../tests/http_fixture.py" "$work/served" --delay 20 < "$work/hold" > "$work/port" &
server=$!
exec 9> "$work/hold"
while [ ! -s "$work/port" ]; do sleep 0.1; done
port=$(head -n 1 "$work/port")
(cd "$work/served" && ls) | sed "s|^|http://127.0.0.1:$port/|" > "$work/urls"
hyperfine --style basic --warmup 1 --runs "$(( runs < 3 ? runs : 3 ))" --export-json "$work/http.json" \
    -n "j1" "$density -j 1 -k 关键字 \$(cat $work/urls) > /dev/null" \
    -n "j16" "$density -j 16 -k 关键字 \$(cat $work/urls) > /dev/null"
exec 9>&-
kill "$server" 2> /dev/null || true

python3 - "$work/folder.json" "$work/http.json" "$pages" "$bytes" "$addresses" "$work/small.json" "$small" <<'PY'
import json, sys
folder, http = (json.load(open(p))["results"] for p in sys.argv[1:3])
pages, size, addresses = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
small, small_pages = json.load(open(sys.argv[6]))["results"], int(sys.argv[7])
def times(results, name):
    r = next(r for r in results if r["command"] == name)
    return r["mean"], r["min"]
def verdict(ok):
    return "ok" if ok else "BELOW TARGET"
# On a machine shared with other work, the fastest run shows what the
# program does when it has the cores; the mean, what it did on average.
print(f"\nfolder of {pages} pages, {size / 1e6:.0f} MB (mean; fastest run):")
(one, one_min), (two, two_min) = times(folder, "j1"), times(folder, "j2")
print(f"  -j 1 {one:.3f} s; {one_min:.3f} s   -j 2 {two:.3f} s; {two_min:.3f} s")
print(f"  -j 2 against -j 1: {one / two:.2f} x; {one_min / two_min:.2f} x (target 1.7 x) "
      f"{verdict(one / two >= 1.7)}; {verdict(one_min / two_min >= 1.7)}")
default, default_min = times(folder, "default")
print(f"  default -j: {default:.3f} s; {default_min:.3f} s = {size / 1e6 / default:.0f} MB/s; "
      f"{size / 1e6 / default_min:.0f} MB/s (target 400 MB/s) {verdict(size / 1e6 / default >= 400)}")
print(f"{small_pages} pages of 1 to 2 KB (mean; fastest run), each -j against -j 1 (target: no slower, 5 % allowed for noise):")
one, one_min = times(small, "j1")
for jobs in ("j1", "j2", "j16", "j64", "j1024"):
    mean, fastest = times(small, jobs)
    print(f"  -j {jobs[1:]:>4} {mean:.3f} s; {fastest:.3f} s   {one / mean:.2f} x; {one_min / fastest:.2f} x "
          f"{verdict(mean <= one * 1.05)}; {verdict(fastest <= one_min * 1.05)}")
(one, one_min), (sixteen, sixteen_min) = times(http, "j1"), times(http, "j16")
print(f"{addresses} addresses, 20 ms each (mean; fastest run):")
print(f"  -j 1 {one:.3f} s; {one_min:.3f} s   -j 16 {sixteen:.3f} s; {sixteen_min:.3f} s")
print(f"  -j 16 against -j 1: {one / sixteen:.1f} x; {one_min / sixteen_min:.1f} x (target 8 x) "
      f"{verdict(one / sixteen >= 8)}")
PY
