#!/usr/bin/env bash
# Sets everything up, builds the benchmarks optimised and runs them.
# With arguments, runs the benchmark program once with them, e.g.
#   scripts/bench.sh --benchmark_filter=Keystroke
# Without, runs every benchmark QUILLBIT_BENCH_RUNS times (default 3), each
# in a process of its own so that its peak resident memory is its own, and
# prints a table of min / median over the runs to hold against the goals.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLBIT_BENCH=ON -DQUILLBIT_TESTS=OFF
bench="$root/build-bench/bench/quillbit_bench"
[ $# -eq 0 ] || exec "$bench" "$@"

runs=${QUILLBIT_BENCH_RUNS:-3}
results="$root/build-bench/results"
rm -rf "$results"
mkdir -p "$results"
mapfile -t names < <("$bench" --benchmark_list_tests)
for run in $(seq "$runs"); do
    for name in "${names[@]}"; do
        file="$results/$(echo "$name" | tr '/' '_')-$run.json"
        "$bench" --benchmark_filter="^${name}\$" --benchmark_format=json --benchmark_out="$file" \
            --benchmark_out_format=json >/dev/null 2>"$results/stderr.txt" || echo "failed: $name (run $run)"
    done
    echo "run $run of $runs done"
done
python3 "$root/bench/table.py" "$results"
