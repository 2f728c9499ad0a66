#!/usr/bin/env bash
# The fuzz target's inputs per second at a git revision and in this tree, side by side.
# Usage: fuzz/compare_speed.sh [REVISION [SECONDS]]; run it under the machine's quiet lock.
# Each target runs for the same time with the CI's options, from an empty corpus and its own seeds;
# the figures are libFuzzer's own final stats.
set -euo pipefail
cd "$(dirname "$0")/.."

revision=${1:-main}
seconds=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/then"
git archive "$revision" | tar -x -C "$work/then"
(cd "$work/then" && cmake --preset fuzz >/dev/null && cmake --build --preset fuzz >/dev/null)
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

# Prints "RUNS INPUTS_PER_SECOND" for one target.
measure() {
    local name=$1 target=$2 seeds=$3
    mkdir "$work/$name-corpus"
    ASAN_OPTIONS=quarantine_size_mb=16:malloc_context_size=8 "$target" -max_total_time="$seconds" \
        -max_len=16384 -timeout=10 -print_final_stats=1 "$work/$name-corpus" "$seeds" 2>"$work/$name.log"
    awk '/^stat::number_of_executed_units:/ { runs = $2 } /^stat::average_exec_per_sec:/ { rate = $2 }
         END { print runs, rate }' "$work/$name.log"
}

read -r then_runs then_rate < <(measure then "$work/then/build/fuzz/fuzz/quillorn_fuzz" "$work/then/fuzz/corpus")
read -r now_runs now_rate < <(measure now build/fuzz/fuzz/quillorn_fuzz fuzz/corpus)
printf '%-12s %10s %12s\n' "" "inputs" "inputs/s"
printf '%-12s %10s %12s\n' "$revision" "$then_runs" "$then_rate" "this tree" "$now_runs" "$now_rate"
awk -v a="$then_rate" -v b="$now_rate" 'BEGIN { printf "ratio: %.2f\n", b / a }'
