#!/usr/bin/env bash
# Shows where the time of many short runs goes, by sampling the clock: the kernel's share, start-up's, and the program's own lines.
#
#   bench/sampled.sh [RUNS] PROGRAM FILE
#
# Runs PROGRAM on FILE RUNS times (default 3000), output to a file and the
# progress line to /dev/null, as bench/compare.sh times it, under `perf
# record -e cpu-clock`: a timer samples the running process 50,000 times a
# second, user and kernel code alike. Unlike the instruction counts of
# bench/profile.sh, the samples weigh what a run waits for too: page faults,
# system calls, mispredicted branches, cache misses. A virtual machine often
# has no hardware counters for perf, but it has this clock. A build with line
# information (see bench/profile.sh) is reported by source line; any other
# by function. Each share is of the program's own samples, start-up and
# kernel included.
set -euo pipefail

runs=3000
if [ $# -eq 3 ]; then
    runs=$1
    shift
fi
if [ $# -ne 2 ]; then
    echo "usage: bench/sampled.sh [RUNS] PROGRAM FILE" >&2
    exit 1
fi
command -v perf >/dev/null || { echo "sampled.sh: missing perf (Debian package linux-perf)" >&2; exit 1; }

work=$(mktemp -d /tmp/quillorn-sampled.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A name of its own, so that its samples are told from the shell's that starts it.
program=$work/sampled-run
cp "$1" "$program"
input=$(realpath "$2")

# The loop's own $1 to $4 are sh's arguments, given after the script.
# shellcheck disable=SC2016
perf record -q -e cpu-clock -F 50000 -o "$work/perf.data" -- \
    sh -c 'i=0; while [ "$i" -lt "$1" ]; do "$2" "$3" >"$4" 2>/dev/null; i=$((i + 1)); done' \
    sh "$runs" "$program" "$input" "$work/out.txt" 2>"$work/record.log" ||
    { cat "$work/record.log" >&2; exit 1; }

# One line a place: its share, its samples, [k] for the kernel or [.] for the
# program, the function, and the source line (or ??). The shares below are
# worked out from the samples, which are exact, not from the rounded shares.
perf report -i "$work/perf.data" --comm sampled-run -n --stdio --sort sym,srcline 2>/dev/null |
    awk '!/^#/ && NF >= 4' >"$work/lines"
total=$(awk '{ n += $2 } END { print n }' "$work/lines")

echo "$runs runs of $(basename "$1") on $input: $total samples"
echo
echo "by kind:"
awk -v total="$total" '{ kind[$3 == "[k]" ? "the kernel" : "the program, the C library'"'"'s start-up included"] += $2 }
     END { for (k in kind) printf "%7.2f%%  %s\n", 100 * kind[k] / total, k }' "$work/lines" | sort -rn
echo
echo "the program's samples by source file (the C library's by its object, or ??):"
awk -v total="$total" '$3 == "[.]" { where = $NF; sub(":[0-9]+$", "", where); n[where] += $2 }
     END { for (w in n) printf "%7.2f%%  %s\n", 100 * n[w] / total, w }' "$work/lines" | sort -rn | head -15
echo
echo "the 30 largest places:"
head -30 "$work/lines"
