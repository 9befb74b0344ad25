#!/bin/sh
# Time and peak memory of quorvel-density on a big generated page, against
# the promise that its peak stays within 3 x the input size plus 50 MB, and
# within 4 x plus 50 MB with the page audit (--report).
#   bench/cli_memory.sh BUILD_DIR [MEGABYTES]   (default 1024)
# Needs GNU time (/usr/bin/time, Debian package "time").
set -eu
build=$(cd "$1" && pwd)
mb=${2:-1024}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$build/bench/make_page" $((mb * 1024 * 1024)) > "$work/page.html"
iconv -f UTF-8 -t GB18030 "$work/page.html" > "$work/page-gb18030.html"

# Runs one command; prints its wall time, peak memory and the verdict
# against FACTOR x the input plus 50 MB.
#   measure LABEL FILE FACTOR COMMAND...
measure() {
    label=$1
    file=$2
    factor=$3
    shift 3
    size=$(stat -c %s "$file")
    /usr/bin/time -f "%e %M" -o "$work/usage" "$@" "$file" > /dev/null
    read -r seconds kib < "$work/usage"
    awk -v l="$label" -v s="$size" -v t="$seconds" -v k="$kib" -v f="$factor" 'BEGIN {
        limit = f * s + 50 * 1024 * 1024; peak = k * 1024;
        printf "%-28s %7.0f MB in %6.2f s (%6.0f MB/s)  peak %7.0f MB = %.2f x input  limit %7.0f MB  %s\n",
            l, s / 1e6, t, s / 1e6 / t, peak / 1e6, peak / s, limit / 1e6, peak <= limit ? "ok" : "OVER" }'
}

density="$build/cli/quorvel-density"
measure "UTF-8, one keyword"         "$work/page.html"     3 "$density" -k 关键字
measure "UTF-8, --json --text"       "$work/page.html"     3 "$density" -k 关键字 -k seo --json --text
measure "GB18030, --encoding gb18030" "$work/page-gb18030.html" 3 "$density" --encoding gb18030 -k 关键字
measure "GB18030, --json --text"     "$work/page-gb18030.html" 3 "$density" --encoding gb18030 -k 关键字 --json --text
measure "UTF-8, --report"            "$work/page.html"     4 "$density" -k 关键字 -k seo --report
measure "UTF-8, --report --json"     "$work/page.html"     4 "$density" -k 关键字 -k seo --report --json
measure "GB18030, --report, folding" "$work/page-gb18030.html" 4 "$density" --encoding gb18030 -k 关键字 \
    --report --fold-width --fold-chinese
