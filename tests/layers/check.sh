#!/usr/bin/env bash
# The layer check on small trees of its own: an include against the table
# fails, naming the file, the line's include and the rule; includes the table
# allows, and the project's own tree, pass.
# Usage: tests/layers/check.sh SOURCE-DIR
set -euo pipefail
src=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# A tree with the real checker and a table of three layers.
tree() {
    rm -rf "$work/tree"
    mkdir -p "$work/tree/cmake" "$work/tree/low" "$work/tree/mid" "$work/tree/top"
    cp "$src/cmake/checklayers.cmake" "$src/cmake/layers.cmake" "$work/tree/cmake/"
    printf '%s\n' "# test table" "low:" "mid: low" "top: mid" >"$work/tree/cmake/layers.txt"
}
check() {
    cmake -DROOT="$work/tree" -P "$work/tree/cmake/checklayers.cmake" >"$work/out" 2>&1
}

# file | its text | expected: "pass" or a piece of the message
cases=(
    'top/a.cpp|#include "low/x.h"|pass'
    'top/a.cpp|#include "top/b.h"|pass'
    'mid/a.h|#include "b.h"|pass'
    'mid/a.h|#include <QString>|pass'
    'low/a.h|#include "mid/x.h"|low/a.h: includes "mid/x.h", but low/ may not use mid/'
    'mid/a.cpp|  #  include "top/x.h"|mid/a.cpp: includes "top/x.h", but mid/ may not use top/'
    'top/a.cpp|#include "tests/x.h"|top/a.cpp: includes "tests/x.h", which is in no layer'
)
for c in "${cases[@]}"; do
    IFS='|' read -r file text expected <<<"$c"
    tree
    printf '%s\n' "// a file" "$text" >"$work/tree/$file"
    if [ "$expected" = pass ]; then
        check || fail "$file with '$text' is refused: $(cat "$work/out")"
    else
        check && fail "$file with '$text' passes"
        grep -qF "$expected" "$work/out" || fail "$file with '$text': the message lacks '$expected': $(cat "$work/out")"
    fi
done

# A table line naming a layer that is not below it is refused: no circles.
tree
printf '%s\n' "low: top" "top: low" >"$work/tree/cmake/layers.txt"
check && fail "a table with a circle passes"
grep -qF "low: uses top,"  "$work/out" || fail "the circle's message: $(cat "$work/out")"

cmake -DROOT="$src" -P "$src/cmake/checklayers.cmake" || fail "the project's own includes are refused"
echo "layer check: all cases hold"
