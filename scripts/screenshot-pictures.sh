#!/usr/bin/env bash
# Saves docs/pictures.png: the main window with a listed logo loaded from the
# "Pictures" window below it, on a private virtual display; with "map" also
# docs/pictures-map.png, the dump map beside them outlining the listed pictures.
# Usage: scripts/screenshot-pictures.sh [seconds to wait, default 4] [map]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLBIT_PACKAGES="xvfb imagemagick" QUILLBIT_TARGETS=pictures_shot "$root/scripts/setup.sh" build
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
mode=${2:-}
shot="$root/docs/pictures${mode:+-$mode}.png"
"$root/build/tests/pictures_shot" $mode >"$work/app.log" 2>&1 &
app=$!
sleep "${1:-4}"
import -window root "$shot"
echo "saved $shot"
