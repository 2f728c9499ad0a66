#!/usr/bin/env bash
# Builds the release program from the sources as they stand, changed or not, and sets it beside an unchanged build: bytes, instructions, time, faults.
#
#   bench/variant.sh NAME [BASELINE]
#
# NAME names the build, in build/variant-NAME; BASELINE is the unchanged
# program, build/release/quillorn unless given. A variant is a change of src/
# left uncommitted (take it out again with git checkout src). The script
# fails unless the variant writes the same bytes to both outputs, and ends
# with the same status, on inputs (a), (b), (e) and on edge inputs; then it
# prints the instructions of each on (a), (b), (e) and 50 MB of separators
# (d), the variant's time over the baseline's on each, and the median of 11
# runs' minor faults. The time ratio is the median over ROUNDS (default
# 11) hyperfine calls, each pinned to one core (CORE, default 2) and holding
# both programs, RUNS (default 300) runs each, of the ratio of their medians.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/inputs.sh"

name=${1:?usage: bench/variant.sh NAME [BASELINE]}
source_dir=$(cd "$here/.." && pwd)
baseline=$(realpath "${2:-$source_dir/build/release/quillorn}")
core=${CORE:-2}
runs=${RUNS:-300}
rounds=${ROUNDS:-11}
build=$source_dir/build/variant-$name

missing=()
for tool in hyperfine valgrind taskset cmp; do
    command -v "$tool" >/dev/null || missing+=("$tool")
done
[ -x /usr/bin/time ] || missing+=("/usr/bin/time (Debian package time)")
[ -x "$baseline" ] || missing+=("$baseline (build it: cmake --workflow --preset release)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "variant.sh: missing:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

cmake --preset release -B "$build" >/dev/null
cmake --build "$build" >/dev/null
variant=$build/quillorn

work=$(mktemp -d /tmp/quillorn-variant.XXXXXX)
trap 'rm -rf "$work"' EXIT
# Both run from copies written alike (BENCHMARKS.md, "Reproduce", says why),
# under paths of one length: the stack's place depends on the length of the
# program's name.
mkdir "$work/0" "$work/1"
cp "$baseline" "$work/0/quillorn"
cp "$variant" "$work/1/quillorn"
programs=("$work/0/quillorn" "$work/1/quillorn")
for input in a b e; do make_input "$input" "$work/$input"; done

# The edge inputs: runs of every length to 70 after every kind of separator;
# words and long gaps at every offset across 400 KB, past the short reads;
# every byte; the 5,000th word; a word after 3 MB of separators.
awk 'BEGIN {
    split(" |\r\n|0|,|\001|\200|\377|\032", gaps, "|")
    for (n = 1; n <= 70; n++)
        for (g = 1; g <= 8; g++) {
            w = ""
            for (i = 0; i < n; i++) w = w sprintf("%c", (i % 2 ? 65 : 97) + (n + i) % 26)
            printf "%s%s", w, gaps[g]
        }
}' >"$work/runs"
awk -v seed=777 "$random_awk"'BEGIN {
    while (bytes < 400000 && words < 4900) {
        n = 1 + int(rnd() * 40)
        w = ""
        for (i = 0; i < n; i++) w = w sprintf("%c", (rnd() < 0.5 ? 65 : 97) + int(rnd() * 4))
        gap = 1 + int(rnd() * rnd() * 400)
        s = ""
        for (i = 0; i < gap; i++) s = s "."
        printf "%s%s", w, s
        bytes += n + gap
        words += 1 + int(n / 32)
    }
}' >"$work/gaps"
awk 'BEGIN { for (i = 0; i < 256; i++) printf "%c", i; for (i = 255; i >= 0; i--) printf "%c", i }' >"$work/bytes"
awk 'BEGIN { for (i = 0; i < 5000; i++) printf "w%c%c ", 97 + i % 26, 97 + int(i / 26) % 26 }' >"$work/limit"
make_separators "$work/tail" 3000000 "$work"
printf 'Last' >>"$work/tail"
: >"$work/empty"
printf 'x' >"$work/one"

# same INPUT: fails unless both programs give the same bytes and status on INPUT, named and through a pipe.
same() {
    local p status
    for p in 0 1; do
        status=0
        "$work/$p/quillorn" "$1" >"$work/$p.out" 2>"$work/$p.err" || status=$?
        echo "$status" >"$work/$p.status"
        status=0
        cat "$1" | "$work/$p/quillorn" >"$work/$p.pipe" 2>>"$work/$p.err" || status=$?
        echo "$status" >>"$work/$p.status"
    done
    for part in out err status pipe; do
        if ! cmp -s "$work/0.$part" "$work/1.$part"; then
            echo "variant.sh: the variant's $part differs from the baseline's on $(basename "$1")" >&2
            exit 1
        fi
    done
}
for input in a b e runs gaps bytes limit tail empty one; do same "$work/$input"; done
echo "$name: the same bytes and status as $baseline on (a), (b), (e) and the edge inputs"

make_separators "$work/d" 50000000 "$work"
median() { sort -g | awk '{ v[NR] = $1 } END { print v[(NR + 1) / 2] }'; }
faults() {
    local s
    for ((s = 0; s < 11; s++)); do /usr/bin/time -f %R "$1" "$2" 2>&1 >/dev/null | tail -n 1; done | median
}
printf '%-6s %14s %14s %8s %10s %10s\n' input baseline variant change "time ratio" faults
for input in a b e d; do
    base_count=$(count_instructions "${programs[0]}" "$work/$input")
    variant_count=$(count_instructions "${programs[1]}" "$work/$input")
    counts=("$base_count" "$variant_count"
        "$(awk -v b="$base_count" -v v="$variant_count" 'BEGIN { printf "%+.2f%%", (v / b - 1) * 100 }')")
    options=(--warmup 50 --runs "$runs")
    [ "$input" != d ] || options=(--warmup 3 --runs 30)
    for ((r = 1; r <= rounds; r++)); do
        # Every second round runs the variant first, so that neither place in the call favours one.
        order=(-n baseline "${programs[0]} $work/$input" -n variant "${programs[1]} $work/$input")
        ((r % 2 == 1)) || order=("${order[@]:3:3}" "${order[@]:0:3}")
        taskset -c "$core" hyperfine -N --style none --export-csv "$work/times.csv" "${options[@]}" \
            --output "$work/timed.out" "${order[@]}" >/dev/null 2>&1
        awk -F, '$1 == "baseline" { b = $4 } $1 == "variant" { v = $4 } END { print v / b }' "$work/times.csv"
    done >"$work/ratios"
    ratio=$(median <"$work/ratios" | awk '{ printf "%.3f", $1 }')
    printf '%-6s %14s %14s %8s %10s %5s/%-5s\n' "($input)" "${counts[@]}" "$ratio" \
        "$(faults "${programs[0]}" "$work/$input")" "$(faults "${programs[1]}" "$work/$input")"
done
