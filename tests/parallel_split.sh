#!/bin/sh
# A crawl split with GNU parallel, as the manual page tells: the list of inputs
# in chunks, each chunk a quorvel-density --json process, the JSON Lines
# concatenated in order. Run here on one machine (-S would send the chunks
# to others over ssh), it must give the very lines that one process gives.
#   parallel_split.sh QUORVEL_DENSITY HTTP_FIXTURE
set -eu
density=$1
fixture=$2
work=$(mktemp -d)
server=""
cleanup() {
    exec 9>&- 2> /dev/null || true
    # The server may have ended already, once its input closed.
    if [ -n "$server" ]; then kill "$server" 2> /dev/null || true; fi
    rm -rf "$work"
}
trap cleanup EXIT
cd "$work"

# A site of files, names with spaces among them, and the same pages served
# on 127.0.0.1.
mkdir -p site/blog
i=0
while [ $i -lt 150 ]; do
    seo=""
    k=0
    while [ $k -lt $((i % 9)) ]; do seo="$seo seo 关键字"; k=$((k + 1)); done
    printf '<title>page %d</title><p>%s text of page %d</p>' $i "$seo" $i > "site/blog/page $i.html"
    i=$((i + 1))
done
mkfifo hold
python3 "$fixture" site < hold > port &
server=$!
exec 9> hold
while [ ! -s port ]; do sleep 0.1; done
base="http://127.0.0.1:$(head -n 1 port)"

# The list of inputs: files and addresses, one that fails among them.
{
    find site -name '*.html' -print0 | sort -z
    i=0
    while [ $i -lt 40 ]; do printf '%s\0' "$base/blog/page%20$i.html"; i=$((i + 1)); done
    printf '%s\0' "$base/blog/missing.html"
} > inputs

one=0
xargs -0 -x "$density" --json -k seo -k 关键字 < inputs > single.jsonl 2> single.err || one=$?
split=0
parallel --will-cite -0 -k -N 30 "$density" --json -k seo -k 关键字 {} < inputs > merged.jsonl 2> merged.err || split=$?

lines=$(wc -l < single.jsonl)
chunks=$(( ($(tr -cd '\0' < inputs | wc -c) + 29) / 30 ))
test "$lines" -eq 380 || { echo "one process wrote $lines lines, not 380"; exit 1; }
cmp single.jsonl merged.jsonl || { echo "the merged lines differ from one process's"; exit 1; }
cmp single.err merged.err || { echo "the merged errors differ from one process's"; exit 1; }
# One process fails with status 2 (xargs says 123); parallel counts the
# chunks that failed.
test "$one" -eq 123 || { echo "xargs ended with $one"; exit 1; }
test "$split" -eq 1 || { echo "parallel ended with $split, not 1 failed chunk"; exit 1; }
echo "$lines lines from $chunks chunks equal one process's lines"
