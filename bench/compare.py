#!/usr/bin/env python3
"""Two builds of the benchmarks against each other in one run.

Usage: bench/compare.py OLD_BENCH NEW_BENCH [ROUNDS] REGEX...

Each benchmark matching a REGEX runs ROUNDS times (default 3) in each
program, the two alternating, so that a busy machine weighs on both alike.
Prints the medians of real and CPU time and their ratios new / old.
"""
import json
import re
import statistics
import subprocess
import sys
import tempfile


def listed(program):
    out = subprocess.run([program, "--benchmark_list_tests"], capture_output=True, text=True, check=True).stdout
    return [line for line in out.splitlines() if line.strip()]


def run(program, name):
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([program, "--benchmark_filter=^" + re.escape(name) + "$", "--benchmark_out=" + out.name,
                        "--benchmark_out_format=json"], capture_output=True, check=True)
        data = json.load(open(out.name))
    runs = [b for b in data["benchmarks"] if b.get("run_type") == "iteration"]
    # A benchmark with repetitions gives several runs: their median is its figure.
    return (statistics.median(b["real_time"] for b in runs), statistics.median(b["cpu_time"] for b in runs),
            runs[0]["time_unit"])


def main():
    old, new = sys.argv[1], sys.argv[2]
    rest = sys.argv[3:]
    rounds = 3
    if rest and rest[0].isdigit():
        rounds = int(rest.pop(0))
    patterns = [re.compile(p) for p in rest]
    both = set(listed(old)) & set(listed(new))
    names = [n for n in listed(new) if n in both and any(p.search(n) for p in patterns)]
    print(f"{'benchmark':60} {'old real':>10} {'new real':>10} {'ratio':>6} {'old cpu':>10} {'new cpu':>10} {'ratio':>6}")
    for name in names:
        times = {old: [], new: []}
        for _ in range(rounds):
            for program in (old, new):
                times[program].append(run(program, name))
        unit = times[new][0][2]
        o_real = statistics.median(t[0] for t in times[old])
        n_real = statistics.median(t[0] for t in times[new])
        o_cpu = statistics.median(t[1] for t in times[old])
        n_cpu = statistics.median(t[1] for t in times[new])
        print(f"{name:60} {o_real:9.3f}{unit[0]} {n_real:9.3f}{unit[0]} {n_real / o_real:6.2f} "
              f"{o_cpu:9.3f}{unit[0]} {n_cpu:9.3f}{unit[0]} {n_cpu / o_cpu:6.2f}", flush=True)


if __name__ == "__main__":
    main()
