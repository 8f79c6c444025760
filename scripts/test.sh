#!/usr/bin/env bash
# Sets everything up, builds and runs every test twice: as the tool is built
# (build/) and under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/). Both builds are incremental, so a re-run is quick.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)

"$root/scripts/setup.sh" build
(cd "$root/build" && ctest --output-on-failure -j"$jobs")

# Any report ends the test process with a failure: UBSan aborts (the build
# has no recovery), ASan aborts, LeakSanitizer exits non-zero. Set before the
# build too, since test discovery runs the test programs.
export ASAN_OPTIONS=detect_leaks=1:halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$root/tests/lsan.supp:print_suppressions=0
"$root/scripts/setup.sh" build-asan -DQUILLBIT_SANITIZE=ON
(cd "$root/build-asan" && ctest --output-on-failure -j"$jobs")
