#!/bin/sh
# Sets Quorvel up (see setup.sh) and starts the desktop program.
set -eu
cd "$(dirname "$0")/.."
scripts/setup.sh run

if [ -x build/app/quorvel ] && { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }; then
    exec build/app/quorvel
fi

if [ -x build/app/quorvel ]; then
    cat <<'MSG'
No display was found, so the Quorvel window cannot open here.
Run this command again from a desktop session (or with DISPLAY set), or try it
in a virtual display:  xvfb-run -a build/app/quorvel
Meanwhile, here is the command-line front end on the sample page:
MSG
fi
echo "\$ build/cli/quorvel-density -k 关键字 -k seo samples/seo-page.html"
build/cli/quorvel-density -k 关键字 -k seo samples/seo-page.html
