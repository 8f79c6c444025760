#!/usr/bin/env bash
# Saves docs/fontwindow.png: DejaVu Sans at 16 pixels open in the "Font"
# window beside the main window, its "g" in the graph with the baseline, on a
# private virtual display; and docs/font-dejavusans16.png, the same font as
# `quillbit font convert` draws its sheet, shown at twice its size.
# Usage: scripts/screenshot-font.sh [seconds to wait, default 4]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLBIT_PACKAGES="xvfb imagemagick" QUILLBIT_TARGETS="fontwindow_shot quillbit" "$root/scripts/setup.sh" build
mkdir -p "$root/docs"
work=$(mktemp -d)
trap 'kill ${app:-} ${xvfb:-} 2>/dev/null || true; rm -rf "$work"' EXIT
width=1280
Xvfb -displayfd 5 -screen 0 ${width}x780x24 -dpi 96 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"
"$root/build/tests/fontwindow_shot" "$width" >"$work/app.log" 2>&1 &
app=$!
sleep "${1:-4}"
import -window root "$root/docs/fontwindow.png"
echo "saved $root/docs/fontwindow.png"
"$root/build/quillbit" font convert /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf --size 16 -o "$work/sheet.png"
convert "$work/sheet.png" -filter point -resize 200% "$root/docs/font-dejavusans16.png"
echo "saved $root/docs/font-dejavusans16.png"
