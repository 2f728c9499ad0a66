#!/usr/bin/env bash
# Counts the instructions of runs (a), (b) and (e) and holds them to the counts recorded in bench/instructions.txt.
#
#   bench/instructions.sh [PROGRAM]            fails when a count is more than 10 % over its record
#   bench/instructions.sh --record [PROGRAM]   records the counts of PROGRAM instead
#
# PROGRAM defaults to build/release/quillorn. (a) is a text of 4,999 words,
# mostly repeats; (b) 4,999 different words of 1 to 31 letters; (e) the first
# 4,999 words of a licence text (bench/inputs.sh makes them). EXTRA_INPUT=FILE
# counts FILE as well, as (x), held to no record. Instruction counts move by
# less than 1 % from run to run (the word table's seed is new at every run,
# and with it the length of its probes), unlike the clock, so a rise beyond
# the allowance is the program's own doing.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/inputs.sh"

record=0
if [ "${1:-}" = --record ]; then
    record=1
    shift
fi
program=$(realpath "${1:-$here/../build/release/quillorn}")
recorded=$here/instructions.txt
allowance=10 # per cent over the record that still passes

missing=()
command -v valgrind >/dev/null || missing+=("valgrind (Debian package valgrind)")
[ -x "$program" ] || missing+=("$program (build it: cmake --workflow --preset release)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "instructions.sh: missing:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

work=$(mktemp -d /tmp/quillorn-instructions.XXXXXX)
trap 'rm -rf "$work"' EXIT
for input in "${word_inputs[@]}"; do make_input "$input" "$work/$input"; done

if [ "$record" -eq 1 ]; then
    {
        echo "# Instructions of one run of the release build on each input, as bench/instructions.sh counts"
        echo "# them (cachegrind --cache-sim=no, empty environment); written by bench/instructions.sh --record."
        for input in "${word_inputs[@]}"; do
            [ "$input" != x ] || continue
            echo "$input $(count_instructions "$program" "$work/$input")"
        done
    } >"$recorded"
    cat "$recorded"
    exit 0
fi

failures=0
for input in "${word_inputs[@]}"; do
    count=$(count_instructions "$program" "$work/$input")
    if [ "$input" = x ]; then
        b=$(count_instructions "$program" "$work/b")
        echo "(x) $count instructions, $(awk -v c="$count" -v b="$b" 'BEGIN { printf "%.2f", c / b }') x those of (b): $EXTRA_INPUT"
        continue
    fi
    limit=$(awk -v i="$input" '$1 == i { print $2 }' "$recorded")
    if [ -z "$limit" ]; then
        echo "instructions.sh: no count for ($input) in $recorded" >&2
        exit 1
    fi
    verdict=$(awk -v c="$count" -v r="$limit" -v a="$allowance" \
        'BEGIN { printf "%+.1f %% against the record of %d: %s", (c / r - 1) * 100, r, c <= r * (1 + a / 100) ? "ok" : "FAIL" }')
    echo "($input) $count instructions, $verdict"
    case $verdict in *FAIL) failures=$((failures + 1)) ;; esac
done
if [ "$failures" -gt 0 ]; then
    echo "instructions.sh: more than $allowance % over the record; if the rise is meant, re-record: bench/instructions.sh --record" >&2
    exit 1
fi
