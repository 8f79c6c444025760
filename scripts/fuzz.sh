#!/usr/bin/env bash
# Builds the libFuzzer targets with clang++ into build-fuzz/ and runs each of
# them, starting from the seed corpus in fuzz/corpus/<target>/.
# Usage: scripts/fuzz.sh [runs per target, default 1000000] [target...]
# Targets: numbers buffertext bytelayout textmodel carray picture commandline
# fontbdf fontpsf fontgfx fontu8g2 fontu8x8 layout picturelist.
# New corpus entries go to
# build-fuzz/corpus/<target>/, failing inputs to build-fuzz/crashes/.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
runs=${1:-1000000}
shift || true
names=("$@")
[ ${#names[@]} -gt 0 ] || names=(numbers buffertext bytelayout textmodel carray picture commandline fontbdf fontpsf fontgfx fontu8g2 fontu8x8 layout picturelist)

targets=""
for name in "${names[@]}"; do
    targets+=" fuzz_$name"
done
QUILLBIT_PACKAGES="clang libclang-rt-dev" QUILLBIT_TARGETS="$targets" \
    "$root/scripts/setup.sh" build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DQUILLBIT_FUZZ=ON -DQUILLBIT_TESTS=OFF

mkdir -p "$root/build-fuzz/crashes"
for name in "${names[@]}"; do
    work="$root/build-fuzz/corpus/$name"
    mkdir -p "$work"
    echo "== $name: $runs runs"
    dict=()
    [ -f "$root/fuzz/$name.dict" ] && dict=(-dict="$root/fuzz/$name.dict")
    "$root/build-fuzz/fuzz/fuzz_$name" -runs="$runs" -print_final_stats=1 "${dict[@]}" \
        -artifact_prefix="$root/build-fuzz/crashes/$name-" "$work" "$root/fuzz/corpus/$name"
done
