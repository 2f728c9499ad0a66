#!/usr/bin/env bash
# Counts the minor page faults and the peak resident memory of many runs of each program on inputs (a) to (c).
#
#   bench/faults.sh [RUNS] PROGRAM...     RUNS defaults to 41
#
# A fault more or less comes and goes with where the kernel places the stack
# from run to run, so that a median over 11 runs (bench/compare.sh) can move
# by one between two runs of the same build; the mean over many runs tells a
# page that a build really touches. Each program runs from a copy in a
# scratch directory, as in bench/compare.sh, with output to /dev/null.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/inputs.sh"

runs=41
if [[ "${1:-}" =~ ^[0-9]+$ ]]; then
    runs=$1
    shift
fi
if [ $# -eq 0 ]; then
    echo "usage: bench/faults.sh [RUNS] PROGRAM..." >&2
    exit 1
fi
[ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 ||
    { echo "faults.sh: missing /usr/bin/time -v (Debian package time)" >&2; exit 1; }

work=$(mktemp -d /tmp/quillorn-faults.XXXXXX)
trap 'rm -rf "$work"' EXIT
make_text_words 4999 >"$work/a-text.txt"
make_distinct_words 4999 >"$work/b-distinct.txt"
: >"$work/c-empty.txt"

for program in "$@"; do
    copy=$work/program-$(basename "$program")
    cp "$program" "$copy"
    echo "$program"
    for input in a-text b-distinct c-empty; do
        for ((r = 0; r < runs; r++)); do
            /usr/bin/time -f '%R %M' "$copy" "$work/$input.txt" 2>&1 >/dev/null | tail -n 1
        done | sort -n | awk -v name="${input%%-*}" -v runs="$runs" '
            { sum += $1; faults[NR] = $1; rss[NR] = $2 }
            END { printf "  (%s) minor faults %.2f on average over %d runs, median %d; peak resident %d KiB\n",
                         name, sum / NR, runs, faults[int((NR + 1) / 2)], rss[int((NR + 1) / 2)] }'
    done
done
