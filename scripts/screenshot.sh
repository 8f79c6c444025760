#!/usr/bin/env bash
# Makes docs/window.png, the README's picture of the window: builds the tool,
# writes a small dump file with two lines of font glyphs among other bytes,
# starts the tool with it under a private Xvfb display, and drives the window
# with real mouse and key events (xdotool), as a user would: Start 100, Enter
# (Start becomes the fixed field), Length 40, "L", "Buffer2Graph", one zoom
# step up. Then it saves a picture of the window alone.
# Usage: scripts/screenshot.sh [OUT.png]   (default docs/window.png)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
out=${1:-$root/docs/window.png}
QUILLBIT_PACKAGES="xvfb xdotool imagemagick ${QUILLBIT_PACKAGES:-}" "$root/scripts/setup.sh" build >/dev/null

work=$(mktemp -d)
demo=
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work" "$demo"
}
trap cleanup EXIT

# --- The dump: 512 bytes; "QUIL" over "LBIT" at 0x100, 8 x 8 glyphs in the
# tool's default layout (a byte is a column of eight pixels, bit 0 on top;
# 32 bytes make a band of eight rows), two bands of 32 bytes.
declare -A glyph
glyph[Q]=".#####.. ##...##. ##...##. ##...##. ##.#.##. ##..##.. .###.##. ........"
glyph[U]="##...##. ##...##. ##...##. ##...##. ##...##. ##...##. .#####.. ........"
glyph[I]="######.. ..##.... ..##.... ..##.... ..##.... ..##.... ######.. ........"
glyph[L]="##...... ##...... ##...... ##...... ##...... ##...... #######. ........"
glyph[B]="######.. ##...##. ##...##. ######.. ##...##. ##...##. ######.. ........"
glyph[T]="######.. ..##.... ..##.... ..##.... ..##.... ..##.... ..##.... ........"
picture=()
for letter in Q U I L L B I T; do
    read -r -a rows <<< "${glyph[$letter]}"
    for column in 0 1 2 3 4 5 6 7; do
        byte=0
        for bit in 0 1 2 3 4 5 6 7; do
            [ "${rows[$bit]:$column:1}" = "#" ] && byte=$((byte | 1 << bit))
        done
        picture+=("$byte")
    done
done
# Other bytes around it: a fixed pseudo-random sequence, so that every run
# writes the same file and the same picture.
seed=1
# A fixed folder: the path shows in the menu bar of the picture.
demo=${TMPDIR:-/tmp}/quillbit-screenshot
rm -rf "$demo"
mkdir -p "$demo"
dump=$demo/firmware.fls
for ((offset = 0; offset < 512; offset++)); do
    if ((offset >= 0x100 && offset < 0x100 + ${#picture[@]})); then
        byte=${picture[offset - 0x100]}
    else
        seed=$(((seed * 1103515245 + 12345) & 0x7fffffff))
        byte=$((seed >> 16 & 255))
    fi
    printf "\\$(printf %03o "$byte")"
done > "$dump"

# --- A private display, 96 dots per inch: 15 twips to the pixel.
Xvfb -displayfd 5 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 5>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

# A fixed style and font size, whatever the desktop of the one who runs it.
mkdir -m 700 "$work/runtime"
XDG_RUNTIME_DIR=$work/runtime QT_QPA_PLATFORM=xcb QT_STYLE_OVERRIDE=Fusion QT_QPA_PLATFORMTHEME= QT_SCALE_FACTOR=1 \
    "$root/build/quillbit" "$dump" >"$work/quillbit.log" 2>&1 &
pids+=($!)
window=$(xdotool search --sync --onlyvisible --name '^Quillbit' | head -n1)
sleep 1

# The controls' places are fixed in twips from the top left of the client
# area, which sits below the menu bar: 8535 x 5775 twips (569 x 385 pixels).
eval "$(xdotool getwindowgeometry --shell "$window")"
menu=$((HEIGHT - 385))
click() { # x y in twips of the client area
    xdotool mousemove --window "$window" $(($1 / 15)) $((menu + $2 / 15)) click 1
    sleep 0.3
}
keys() {
    xdotool key --window "$window" --delay 50 "$@"
    sleep 0.3
}
click 1687 502          # Start, Offset(0)
keys ctrl+a 1 0 0 Return
click 1687 1222         # Length, Offset(2), no longer fixed
keys ctrl+a 4 0
click 7147 427          # "L" of the buffer, FileC(0)
click 307 2707          # zoom, GSize(2)
keys Up
click 3847 1567         # "Buffer2Graph", AutoHoleBuffer, in the graph's frame
xdotool mousemove --window "$window" 5 $((HEIGHT - 5))
sleep 0.5

mkdir -p "$(dirname "$out")"
import -window "$window" "png:$out"
# The same bytes give the same file: no time stamps in the PNG.
mogrify -strip "$out"
echo "saved $out"
[ ! -s "$work/quillbit.log" ] || { echo "quillbit said:"; cat "$work/quillbit.log"; }
