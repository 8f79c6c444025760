#!/usr/bin/env bash
# Sets everything up, builds the program alone (not the tests or benchmarks,
# so that a first start does not wait for them) and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QUILLBIT_TARGETS=quillbit "$root/scripts/setup.sh" build
exec "$root/build/quillbit" "$@"
