#!/bin/sh
# Checks that Quorvel installs as a Linux desktop program should: installs the
# build in build/ into a scratch DESTDIR, validates the desktop entry and the
# AppStream metadata, runs the installed programs from there, then builds the
# Debian package, lists its contents and dependencies, and checks it with
# lintian and a simulated apt-get install.
set -eu
cd "$(dirname "$0")/.."
stage="$PWD/build/stage"
rm -rf "$stage"
DESTDIR="$stage" cmake --install build --prefix /usr
app_id=$(sed -n 's/^QUORVEL_APP_ID:STRING=//p' build/CMakeCache.txt)
test -n "$app_id"

echo "--- installed files"
(cd "$stage" && find . -type f | sort)
for size in 16x16 24x24 32x32 48x48 128x128; do
    test -f "$stage/usr/share/icons/hicolor/$size/apps/$app_id.png"
done
test -f "$stage/usr/share/icons/hicolor/scalable/apps/$app_id.svg"
test -f "$stage/usr/share/man/man1/quorvel.1.gz"
test -f "$stage/usr/share/man/man1/quorvel-density.1.gz"
test -f "$stage/usr/share/quorvel/quorvel-density.schema.json"
test -f "$stage/usr/share/quorvel/quorvel-density-budget.schema.json"
test -f "$stage/usr/share/quorvel/chinese-function-words.txt"

echo "--- validators"
desktop-file-validate "$stage/usr/share/applications/$app_id.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/$app_id.metainfo.xml"
man --warnings -E UTF-8 -l "$stage/usr/share/man/man1/quorvel-density.1.gz" > /dev/null
man --warnings -E UTF-8 -l "$stage/usr/share/man/man1/quorvel.1.gz" > /dev/null

echo "--- the installed programs, away from the source and build folders"
work=$(mktemp -d)
trap 'kill "${pid:-0}" 2>/dev/null || true; rm -rf "$work"' EXIT
cp samples/seo-page.html "$work/page.html"
version=$(sed -n 's/^project(quorvel VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
got=$(cd "$work" && "$stage/usr/bin/quorvel-density" --version)
test "$got" = "quorvel-density $version" || { echo "unexpected version: $got"; exit 1; }
got=$(cd "$work" && "$stage/usr/bin/quorvel-density" --json -k seo -k 关键字 page.html)
want=$(build/cli/quorvel-density --json -k seo -k 关键字 "$work/page.html" | sed "s|$work/||")
test "$got" = "$want" || { echo "the installed quorvel-density gives: $got"; exit 1; }
echo "$got"
got=$(cd "$work" && "$stage/usr/bin/quorvel-density" --report --json -k seo page.html)
want=$(build/cli/quorvel-density --report --json -k seo "$work/page.html" | sed "s|$work/||")
test "$got" = "$want" || { echo "the installed quorvel-density --report gives: $got"; exit 1; }
if [ -n "${DISPLAY:-}" ]; then
    mkdir -m 700 "$work/run"
    (cd "$work" && XDG_RUNTIME_DIR="$work/run" TMPDIR="$work" "$stage/usr/bin/quorvel") &
    pid=$!
    i=0
    until [ -s "$work/temp.htm" ] || [ $i -ge 100 ]; do sleep 0.1; i=$((i + 1)); done
    cmp "$work/temp.htm" build/page/temp.htm
    kill "$pid"
    echo "the installed quorvel wrote its page"
fi

echo "--- Debian package"
(cd build && rm -f quorvel_*.deb && cpack -G DEB)
deb=$(ls build/quorvel_*_amd64.deb)
dpkg-deb --contents "$deb"
dpkg-deb --field "$deb" Package Version Depends Recommends
lintian --fail-on error "$deb"
apt-get install --simulate "./$deb"
