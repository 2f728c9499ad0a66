#!/usr/bin/env bash
# CI: a bounded run of the differential fuzz target; any crash, sanitizer report or mismatch fails it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:42-fuzz || true
if ! command -v clang++ >/dev/null; then
    echo "clang is not available: fuzzing skipped"
    exit 0
fi

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

# New inputs go to a scratch corpus; the committed seeds are only read.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds=${QUILLORN_FUZZ_SECONDS:-60}
# 16 KiB leaves room for inputs past the 5,000-word limit. A small quarantine
# keeps the process small.
ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=8 build/fuzz/fuzz/quillorn_fuzz -max_total_time="$seconds" -max_len=16384 -timeout=10 \
    -print_final_stats=1 -artifact_prefix="$work/" "$work" fuzz/corpus 2>"$work/log" || {
    tail -n 60 "$work/log"
    for crash in "$work"/crash-* "$work"/leak-* "$work"/timeout-*; do
        [ -e "$crash" ] && { echo "failing input $crash:"; od -c "$crash" | head -n 20; }
    done
    exit 1
}
grep -E "^(Done|stat::number_of_executed_units|stat::average_exec_per_sec|stat::peak_rss_mb|quillorn_fuzz:)" "$work/log"
