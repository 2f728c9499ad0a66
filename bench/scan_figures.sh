#!/usr/bin/env bash
# The reader's figures beside cat and beside other builds: separator throughput, pipe throughput, peak memory, page faults.
#
#   bench/scan_figures.sh PROGRAM [OTHER-PROGRAM...]
#
# Each round is one hyperfine call holding cat and every program, on a file of
# separators only (MB million bytes, default 200), once as a file operand and
# once through a pipe; a program's throughput is reported as the ratio of cat's
# median time to its own, and the figure is the median of those ratios over
# ROUNDS rounds (default 7). Then /usr/bin/time gives each program's peak
# resident memory and minor page faults, medians of 11 runs, on a text of
# 4,999 words, an empty file and the separators. WORK names a directory for the
# inputs (default: a fresh one, removed at the end).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
[ $# -ge 1 ] || { echo "usage: bench/scan_figures.sh PROGRAM [OTHER-PROGRAM...]" >&2; exit 1; }
rounds=${ROUNDS:-7}
mb=${MB:-200}
command -v hyperfine >/dev/null || { echo "scan_figures.sh: missing hyperfine (Debian package hyperfine)" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "scan_figures.sh: missing /usr/bin/time (Debian package time)" >&2; exit 1; }
programs=()
for p in "$@"; do programs+=("$(realpath "$p")"); done

if [ -n "${WORK:-}" ]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/quillorn-scan.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
separators=$work/separators-$mb.txt
[ -s "$separators" ] || "$here/make_input.sh" separators "$mb" >"$separators"
[ -s "$work/text.txt" ] || "$here/make_input.sh" text >"$work/text.txt"
: >"$work/empty.txt"

median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One round: hyperfine's median of each command, cat's first; prints cat's median over each program's.
round() {
    local csv=$work/round.csv
    hyperfine -N --style none --warmup 2 --runs 15 --export-csv "$csv" "$@" >/dev/null 2>&1
    awk -F, 'NR == 2 { base = $4 } NR > 2 { printf "%.3f ", base / $4 } END { print "" }' "$csv"
}

for mode in file pipe; do
    : >"$work/$mode.rounds"
    for ((r = 1; r <= rounds; r++)); do
        if [ "$mode" = file ]; then
            commands=("cat $separators")
            for p in "${programs[@]}"; do commands+=("$p -q $separators"); done
        else
            commands=("sh -c 'cat $separators | cat'")
            for p in "${programs[@]}"; do commands+=("sh -c 'cat $separators | $p -q'"); done
        fi
        round "${commands[@]}" >>"$work/$mode.rounds"
    done
    if [ "$mode" = file ]; then
        echo "$mb MB of separators, file operand: throughput over cat FILE's (median of $rounds rounds)"
    else
        echo "$mb MB of separators through a pipe: throughput over cat FILE | cat's (median of $rounds rounds)"
    fi
    for i in "${!programs[@]}"; do
        echo "  ${programs[$i]}: $(awk -v c=$((i + 1)) '{ print $c }' "$work/$mode.rounds" | median)" \
            "(rounds: $(awk -v c=$((i + 1)) '{ printf "%s ", $c }' "$work/$mode.rounds"))"
    done
done

# The median peak resident memory (KiB) and minor faults of 11 runs: both
# move by a few pages from run to run, as the stack and the heap land.
peak() {
    local runs=$work/peak.runs
    : >"$runs"
    for _ in 1 2 3 4 5 6 7 8 9 10 11; do
        /usr/bin/time -f '%M %R' "$@" 2>&1 >/dev/null | tail -n 1 >>"$runs"
    done
    echo "$(awk '{ print $1 }' "$runs" | median) KiB, $(awk '{ print $2 }' "$runs" | median) minor faults"
}
echo "peak resident memory and minor page faults (medians of 11 runs)"
for p in "${programs[@]}"; do
    echo "  $p"
    echo "    4,999 words: $(peak "$p" -q "$work/text.txt")"
    echo "    empty file: $(peak "$p" -q "$work/empty.txt")"
    echo "    separators, file operand: $(peak "$p" -q "$separators")"
done
