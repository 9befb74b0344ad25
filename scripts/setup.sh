#!/bin/sh
# Installs what Quorvel needs on Debian 12 (only what is missing), then
# configures and builds it in build/.
#
#   scripts/setup.sh run    what building and running the programs need; the
#                           programs alone are built
#   scripts/setup.sh test   that, and what the tests, benchmarks, fuzzing and
#                           package checks need; the tests and benchmarks are
#                           built too
set -eu
cd "$(dirname "$0")/.."
mode=${1:-test}

# Building and running: the compiler and CMake, the libraries the programs
# link and the data they read (jieba's dictionary of Chinese words, friso's
# English stop words, OpenCC's tables), and a font with Chinese glyphs for
# the window.
RUN_PACKAGES="
build-essential cmake pkg-config
libicu-dev nlohmann-json3-dev libxml2-dev python3-jieba friso-dict libopencc-dev libopencc-data
libcurl4-openssl-dev zlib1g-dev
libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libglib2.0-dev-bin libglib2.0-bin fonts-wqy-zenhei
"
# Testing: GoogleTest and Google Benchmark, clang for the fuzzers and its
# sanitizer runtime, the test servers' and schema checks' Python, GNU
# parallel and hyperfine, a virtual X display and the tools that drive and
# photograph it, PDF pages as pictures, the package checkers, and locales
# for the tests that type keywords in another character set.
TEST_PACKAGES="
git libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
python3 python3-jsonschema parallel hyperfine openssl time
xvfb xauth xdotool x11-utils imagemagick poppler-utils
desktop-file-utils appstream lintian dpkg-dev file fakeroot locales
"

case "$mode" in
    run) PACKAGES=$RUN_PACKAGES preset=app ;;
    test) PACKAGES="$RUN_PACKAGES $TEST_PACKAGES" preset=default ;;
    *)
        echo "usage: scripts/setup.sh run|test" >&2
        exit 2
        ;;
esac

missing=""
for p in $PACKAGES; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing="$missing $p"
    fi
done
if [ -n "$missing" ]; then
    echo "Installing:$missing"
    SUDO=""
    if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update -q
    # shellcheck disable=SC2086
    $SUDO apt-get install -y -q --no-install-recommends $missing
fi

cmake --preset "$preset"
cmake --build --preset "$preset" -j"$(nproc)"
