#!/bin/sh
# Installs what building and testing Quorvel needs on Debian 12 (only what is
# missing), then configures and builds the program in build/.
set -eu
cd "$(dirname "$0")/.."

PACKAGES="
build-essential cmake pkg-config git
libicu-dev nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
libxml2-dev python3-jieba friso-dict libopencc-dev libopencc-data python3 python3-jsonschema
libcurl4-openssl-dev zlib1g-dev parallel hyperfine openssl
clang libclang-rt-14-dev
libgtk-3-dev libwebkit2gtk-4.1-dev libglib2.0-dev libglib2.0-dev-bin libglib2.0-bin
xvfb xauth xdotool x11-utils imagemagick fonts-wqy-zenhei poppler-utils
desktop-file-utils appstream lintian dpkg-dev file fakeroot time locales
"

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

cmake --preset default
cmake --build --preset default -j"$(nproc)"
