#!/usr/bin/env bash
# The command line against ImageMagick on a large picture, whole processes
# (start included), side by side in one run:
#   export to PBM, export to PNG (and the file's size), import of a PBM and
#   of a PNG into a dump (ImageMagick: the picture to raw bits), export to C.
# quillbit runs in every layout; ImageMagick reads and writes the same bytes
# as its mono: format, which is the rows-lsb layout, so both write the same
# pixels (checked). Prints medians of elapsed and of CPU time (user + system,
# which a machine busy with other work inflates less), their ratios, and the
# largest peak memory of the runs.
#
# Usage: bench/cli.sh [QUILLBIT] [SIDE]
#   QUILLBIT  the program (default: build/quillbit)
#   SIDE      the picture's width and height (default 4096: 2 MiB of bytes)
#   RUNS=n    runs a measurement (default 7)
# Needs Debian's imagemagick and time packages.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
quillbit=$(realpath "${1:-$root/build/quillbit}")
side=${2:-4096}
runs=${RUNS:-7}

# ImageMagick's own program, not a wrapper script in front of it on PATH
# (one here starts a shell first, which would be timed too).
magick=""
for candidate in /usr/bin/convert-im6.q16 /usr/bin/convert-im6 /usr/bin/convert; do
    if [ -x "$candidate" ] && ! head -c 2 "$candidate" | grep -q '#!'; then
        magick=$candidate
        break
    fi
done
[ -n "$magick" ] || { echo "bench/cli.sh: ImageMagick's convert is missing (Debian: imagemagick)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "bench/cli.sh: /usr/bin/time is missing (Debian: time)" >&2; exit 1; }
[ -x "$quillbit" ] || { echo "bench/cli.sh: no program at $quillbit" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
bytes=$(( (side + 7) / 8 * side ))
# Random bits: no layout or format packs them better than another.
head -c "$bytes" /dev/urandom > dump.bin
im=("$magick" -size "${side}x${side}")

# One measurement: runs the command RUNS times; prints "elapsed cpu peakKB"
# (medians of the first two, the largest peak).
measure() {
    local i
    : > times.txt
    for ((i = 0; i < runs; i++)); do
        /usr/bin/time -o one.txt -f "%e %U %S %M" "$@" > /dev/null 2> err.txt || { cat err.txt >&2; return 1; }
        cat one.txt >> times.txt
    done
    awk '{ print $1, $2 + $3, $4 }' times.txt | sort -n -k1 > e.txt
    local elapsed cpu peak
    elapsed=$(awk -v n="$runs" 'NR == int((n + 1) / 2) { print $1 }' e.txt)
    cpu=$(sort -n -k2 e.txt | awk -v n="$runs" 'NR == int((n + 1) / 2) { print $2 }')
    peak=$(sort -n -k3 e.txt | tail -n 1 | awk '{ print $3 }')
    echo "$elapsed $cpu $peak"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

printf 'quillbit: %s\nImageMagick: %s (%s)\n' "$quillbit" "$magick" "$("$magick" -version | head -n 1 | cut -d' ' -f2-3)"
printf 'picture: %d x %d, %d bytes; %d runs a measurement; load average %s\n\n' "$side" "$side" "$bytes" "$runs" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"

# ImageMagick's side, once: it knows one layout.
echo "ImageMagick (mono: = rows-lsb) ..."
read -r im_pbm_e im_pbm_c im_pbm_m < <(measure "${im[@]}" mono:dump.bin im.pbm)
read -r im_png_e im_png_c im_png_m < <(measure "${im[@]}" mono:dump.bin im.png)
read -r im_ipbm_e im_ipbm_c im_ipbm_m < <(measure "$magick" im.pbm mono:im-from-pbm.raw)
read -r im_ipng_e im_ipng_c im_ipng_m < <(measure "$magick" im.png mono:im-from-png.raw)
im_png_size=$(stat -c %s im.png)

# The same pixels: quillbit's rows-lsb export read back by ImageMagick.
"$quillbit" export dump.bin --start 0 --width "$side" --height "$side" --layout rows-lsb -o check.png
"$magick" check.png mono:check.raw
if cmp -s check.raw dump.bin && cmp -s im-from-png.raw dump.bin; then
    echo "same pixels: quillbit's PNG and ImageMagick's read back as the dump's bytes"
else
    echo "DIFFERENT PIXELS between quillbit and ImageMagick" >&2
    exit 1
fi
echo

printf '%-11s %-10s %9s %9s %7s %9s %9s %7s %8s %8s  %s\n' task layout "q s" "IM s" ratio "q cpu" "IM cpu" ratio "q MB" "IM MB" notes
row() { # task layout q_e q_c q_m im_e im_c im_m notes
    local re rc
    re=$(ratio "$3" "$6")
    rc=$(ratio "$4" "$7")
    printf '%-11s %-10s %9s %9s %7s %9s %9s %7s %8s %8s  %s\n' "$1" "$2" "$3" "$6" "$re" "$4" "$7" "$rc" \
        "$(mb "$5")" "$( [ "$8" = - ] && echo - || mb "$8")" "$9"
}

for layout in pages pages-msb rows rows-lsb columns; do
    args=(dump.bin --start 0 --width "$side" --height "$side" --layout "$layout")
    read -r e c m < <(measure "$quillbit" export "${args[@]}" -o q.pbm)
    row "export PBM" "$layout" "$e" "$c" "$m" "$im_pbm_e" "$im_pbm_c" "$im_pbm_m" "goal <= 0.1"

    read -r e c m < <(measure "$quillbit" export "${args[@]}" -o q.png)
    size=$(stat -c %s q.png)
    row "export PNG" "$layout" "$e" "$c" "$m" "$im_png_e" "$im_png_c" "$im_png_m" \
        "goal <= 0.5; file $size bytes, ImageMagick's $im_png_size ($(ratio "$size" "$im_png_size"))"

    cp dump.bin target.bin
    read -r e c m < <(measure "$quillbit" import q.pbm target.bin --start 0 --layout "$layout")
    cmp -s target.bin dump.bin || { echo "import of the PBM changed the bytes ($layout)" >&2; exit 1; }
    row "import PBM" "$layout" "$e" "$c" "$m" "$im_ipbm_e" "$im_ipbm_c" "$im_ipbm_m" "goal <= 0.2"

    read -r e c m < <(measure "$quillbit" import q.png target.bin --start 0 --layout "$layout")
    cmp -s target.bin dump.bin || { echo "import of the PNG changed the bytes ($layout)" >&2; exit 1; }
    row "import PNG" "$layout" "$e" "$c" "$m" "$im_ipng_e" "$im_ipng_c" "$im_ipng_m" "goal <= 0.2"

    read -r e c m < <(measure "$quillbit" export "${args[@]}" -o q.c)
    row "export C" "$layout" "$e" "$c" "$m" - - - "goal <= 0.150 s; $(stat -c %s q.c) bytes"
done

echo
read -r e c m < <(measure "$quillbit" --version)
echo "process start (quillbit --version): ${e} s elapsed, ${c} s CPU, $(mb "$m") MB"
echo "goal for every peak: <= 40 MB"
