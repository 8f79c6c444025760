#!/usr/bin/env bash
# Saves docs/dumpmap.png: the main window with a logo found in a dump loaded
# into its graph, and the dump map beside it, on a private virtual display.
# Usage: scripts/screenshot-map.sh [seconds to wait, default 4] [layout, default
# pages: the pictures stored and shown in it; the shot is then dumpmap-LAYOUT.png]
# [columns: the map fills the screen in columns of bands and finds the graph's
# logo twice; the shot is then dumpmap-columns.png]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLBIT_PACKAGES="xvfb imagemagick" QUILLBIT_TARGETS=dumpmap_shot "$root/scripts/setup.sh" build
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
Xvfb -displayfd 5 -screen 0 1400x860x24 -dpi 96 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
layout=${2:-}
shot="$root/docs/dumpmap${layout:+-$layout}.png"
columns=()
if [ "${3:-}" = columns ]; then
    columns=(--columns)
    shot="$root/docs/dumpmap-columns${layout:+-$layout}.png"
    [ "$layout" != pages ] || shot="$root/docs/dumpmap-columns.png"
fi
"$root/build/tests/dumpmap_shot" "${columns[@]}" $layout >"$work/app.log" 2>&1 &
app=$!
sleep "${1:-4}"
import -window root "$shot"
echo "saved $shot"
