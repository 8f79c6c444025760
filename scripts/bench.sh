#!/usr/bin/env bash
# Sets everything up, builds the benchmarks optimised and runs them.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" build-bench -DCMAKE_BUILD_TYPE=Release -DQUILLBIT_BENCH=ON -DQUILLBIT_TESTS=OFF
exec "$root/build-bench/bench/quillbit_bench" "$@"
