"""Reads the JSON results of scripts/bench.sh (one file per benchmark and
run) and prints min / median over the runs of each figure the goals name."""
import glob
import json
import os
import statistics
import sys

runs = {}  # benchmark name -> list of result dicts (one a run, or one a repetition)
run_files = {}  # benchmark name -> the runs (the N of "-N.json") it has results from
for path in sorted(glob.glob(os.path.join(sys.argv[1], "*.json"))):
    run = os.path.splitext(path)[0].rsplit("-", 1)[-1]
    with open(path) as f:
        for b in json.load(f)["benchmarks"]:
            # Means and medians of repetitions are no measurements of their own.
            if b.get("run_type") != "aggregate":
                runs.setdefault(b["name"], []).append(b)
                run_files.setdefault(b["name"], set()).add(run)


def spread(name, key, scale=1.0, digits=1):
    values = [r[key] * scale for r in runs.get(name, []) if key in r]
    if not values:
        return "-"
    low, mid = min(values), statistics.median(values)
    return f"{low:.{digits}f} / {mid:.{digits}f}"


def row(*cells):
    print("| " + " | ".join(cells) + " |")


KiB, MiB = 1024, 1024 * 1024
counts = sorted({len(v) for v in run_files.values()}) or [0]
print(f"Each figure: min / median over {counts[0] if len(counts) == 1 else f'{counts[0]} to {counts[-1]}'} runs (processes).\n")

print("One typed character or Backspace, Buffer2Graph ticked: median per keystroke of a run, ms (goal: 16 MiB <= 2 ms and <= 2x 64 KiB)")
row("where", "64 KiB", "1 MiB", "16 MiB", "peak MB at 16 MiB")
row(*["---"] * 5)
for pos, label in enumerate(["start", "middle", "end"]):
    names = [f"BM_KeystrokeInBuffer/{size}/{pos}" for size in (64 * KiB, MiB, 16 * MiB)]
    row(label, *[spread(n, "key_median_ms", digits=2) for n in names], spread(names[2], "peak_MB", digits=0))
print(f"wide character into 16 MiB plain text: first {spread('BM_WideKeystrokeIn16MiB/iterations:3', 'wide_key_median_ms', digits=1)} ms, "
      f"keys after it {spread('BM_WideKeystrokeIn16MiB/iterations:3', 'key_after_median_ms', digits=2)} ms\n")

print("A 16 MiB range (goal: L, <<, >> <= 1.5x fresh; < <= 2x fresh): median of 5 per run, ms")
row("step", "time ms", "fresh text ms", "time / fresh", "peak MB")
row(*["---"] * 5)
for k, label in enumerate(["L", ">>", "<<", "<", "S"]):
    n = f"BM_Range16MiB/{k}/iterations:5"
    row(label, spread(n, "step_median_ms"), spread(n, "fresh_text_ms"), spread(n, "median_per_fresh", digits=2),
        spread(n, "peak_MB", digits=0))
n = "BM_Session16MiB/iterations:1"
print(f"\nPeak resident memory of the program through L, >>, <, S at 96 x 64 zoom 30 (goal <= 100 MB): {spread(n, 'peak_MB', digits=0)} MB")
quiet, heard = (f"BM_Session16MiBWithAccessibility/{k}/iterations:1" for k in (0, 1))
print(f"the same without / with a screen reader listening (goal <= 100 MB): {spread(quiet, 'peak_MB', digits=0)} / "
      f"{spread(heard, 'peak_MB', digits=0)} MB\n")

print("Conversions on plain hex, GB/s of bytes, by the wall clock (goal >= 3)")
row("what", "GB/s", "peak MB")
row(*["---"] * 3)
for n, label in [("BM_BytesToBufferText/16777216/real_time", "bytes to text, 16 MiB, one byte a digit"),
                 ("BM_BytesToBufferText/1048576/real_time", "bytes to text, 1 MiB, one byte a digit"),
                 ("BM_BytesToBufferTextQString/1048576/real_time", "bytes to text, 1 MiB, QString"),
                 ("BM_BufferTextToBytes/0/real_time", "text to bytes, 16 MiB, upper case, one byte a digit"),
                 ("BM_BufferTextToBytes/1/real_time", "text to bytes, 16 MiB, lower case, one byte a digit"),
                 ("BM_BufferTextToBytesUtf16/0/real_time", "text to bytes, 16 MiB, upper case, UTF-16"),
                 ("BM_BufferTextToBytesUtf16/1/real_time", "text to bytes, 16 MiB, lower case, UTF-16")]:
    row(label, spread(n, "bytes_per_second", 1e-9, 2), spread(n, "peak_MB", digits=0))

print("\nDump map on a 64 GiB sparse file, 1920 x 1080 view at scale 1, 1920 pixels across (wall clock)")
row("what", "goal", "measured")
row(*["---"] * 3)
row("first paint after the menu item, ms", "<= 50", spread("BM_DumpMapFirstPaint64GiB/iterations:5/repeats:3", "real_time", digits=2))
for k, layout in enumerate(["pages", "pages-msb", "rows", "rows-lsb", "columns"]):
    row(f"one scroll step, {layout}, ms", "<= 4", spread(f"BM_DumpMapScrollStep1080p/{k}/repeats:3", "real_time", digits=2))
row("a step with a full repaint, pages, ms", "-", spread("BM_DumpMapScrollStepFullRepaint1080p/repeats:3", "real_time", digits=2))
row("first band to last and back, MB above the map closed", "<= 60",
    spread("BM_DumpMapScrollMemory64GiB/iterations:1", "above_closed_MB", digits=1))
row("strip scan of a cached 256 MiB file, GB/s", ">= 1",
    spread("BM_DumpMapStripScanCached/256/repeats:3/real_time", "bytes_per_second", 1e-9, 2))
for k, layout in enumerate(["pages", "pages-msb", "rows", "rows-lsb", "columns"]):
    row(f"decoding a full view, {layout}, ms", "-", spread(f"BM_DumpMapDecode1080p/{k}/repeats:3", "real_time", digits=2))
