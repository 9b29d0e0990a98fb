#!/usr/bin/env bash
# The whole suite RUNS times in a row (default 3) on a busy machine: stress-ng keeps every core
# busy while ctest runs, as on a station that also encodes or indexes, or a shared CI runner. A
# test that waits for a thread must wait for the condition with a generous deadline, never for a
# fixed count of ticks or a fixed sleep; this is how such a test shows itself.
#
# Usage: tools/suite-under-load.sh [BUILD_DIR] [RUNS]     (a build made by tools/tessora.sh, e.g.
#        build or build-asan; a sanitizer build gets the same options as in tools/tessora.sh)
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-$here/build}"
runs="${2:-3}"
cores="$(nproc)"
only=()

if grep -q '^TESSORA_SANITIZER:STRING=.*address' "$dir/CMakeCache.txt"; then
    export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1"
    export LSAN_OPTIONS="suppressions=$here/tools/lsan.supp print_suppressions=0"
elif grep -q '^TESSORA_SANITIZER:STRING=thread' "$dir/CMakeCache.txt"; then
    export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$here/tools/tsan.supp"
    only=(-L tsan)  # that build holds only the threaded tests
fi

load=""
trap '[ -n "$load" ] && kill "$load" 2>/dev/null' EXIT
for run in $(seq "$runs"); do
    stress-ng --cpu "$cores" --timeout 2h >/dev/null 2>&1 &
    load=$!
    start=$SECONDS
    if ! ctest --test-dir "$dir" --output-on-failure -j "$cores" "${only[@]}"; then
        echo "== run $run of $runs under load failed after $((SECONDS - start)) s" >&2
        exit 1
    fi
    kill "$load"; wait "$load" 2>/dev/null || true; load=""
    echo "== run $run of $runs under load passed in $((SECONDS - start)) s"
done
