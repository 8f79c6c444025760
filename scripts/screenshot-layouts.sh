#!/usr/bin/env bash
# The README's pictures of a dump seen through st7920: a 128 x 64 screen
# drawn here (a frame, a disc and "ST7920" in a 5 x 7 block font) is imported
# into random bytes in st7920, then the same 1024 bytes are exported as rows
# 256 pixels wide (what the five old layouts show) and as st7920, scaled x3.
# Usage: scripts/screenshot-layouts.sh [build/quillbit]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quillbit=$(realpath "${1:-$root/build/quillbit}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
python3 - <<'PY'
font = {
    'S': ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    '7': ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    '9': ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    '2': ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    '0': ["01110", "10011", "10101", "10101", "11001", "10001", "01110"],
}
w, h = 128, 64
px = [[0] * w for _ in range(h)]
for x in range(w):
    px[0][x] = px[h - 1][x] = 1
for y in range(h):
    px[y][0] = px[y][w - 1] = 1
for i, ch in enumerate("ST7920"):
    for r, bits in enumerate(font[ch]):
        for c, b in enumerate(bits):
            if b == '1':
                for dy in range(3):
                    for dx in range(3):
                        px[8 + 3 * r + dy][8 + i * 18 + 3 * c + dx] = 1
for y in range(h):
    for x in range(w):
        if (x - 100) ** 2 + (y - 46) ** 2 <= 12 ** 2 or (y in (40, 41) and 8 <= x < 80):
            px[y][x] = 1
with open("screen.pbm", "w") as f:
    f.write("P1\n%d %d\n" % (w, h))
    for row in px:
        f.write(" ".join(map(str, row)) + "\n")
PY
head -c 3072 /dev/urandom > dump.fls
"$quillbit" import screen.pbm dump.fls --start 1024 --layout st7920
"$quillbit" export dump.fls --start 1024 --width 256 --height 32 --layout rows -o rows.png
"$quillbit" export dump.fls --start 1024 --width 128 --height 64 --layout st7920 -o st7920.png
convert rows.png -scale 300% "$root/docs/layout-rows.png"
convert st7920.png -scale 300% "$root/docs/layout-st7920.png"
echo "wrote docs/layout-rows.png and docs/layout-st7920.png"
