#!/usr/bin/env bash
# Times quillorn side by side with true, cat, tr and the tr | sort pipeline, and prints the ratios it is held to.
#
#   bench/compare.sh [PROGRAM]        PROGRAM defaults to build/release/quillorn
#
# SHORT_ROUNDS (default 15) and ROUNDS (default 5) set how many times the
# comparisons of short runs and of long runs are repeated; every ratio printed
# is the median over the rounds of the ratio of medians within a round, so that
# a burst of load on a shared machine spoils one round, not the result. SEPARATOR_MB (default 200) sets the size of the separator-only input.
# WORK names a directory for the generated inputs (default: a fresh one under
# /tmp, removed at the end). Nothing is installed: missing tools are named.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
program=$(realpath "${1:-$here/../build/release/quillorn}")
rounds=${ROUNDS:-5}
short_rounds=${SHORT_ROUNDS:-15}
separator_mb=${SEPARATOR_MB:-200}

missing=()
command -v hyperfine >/dev/null || missing+=("hyperfine (Debian package hyperfine)")
[ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 || missing+=("/usr/bin/time -v (Debian package time)")
for tool in awk tr sort cat truncate sh; do
    command -v "$tool" >/dev/null || missing+=("$tool (Debian package coreutils or mawk)")
done
[ -x "$program" ] || missing+=("$program (build it: cmake --workflow --preset release)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "compare.sh: missing:" >&2
    printf '  %s\n' "${missing[@]}" >&2
    exit 1
fi

if [ -n "${WORK:-}" ]; then
    work=$WORK
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/quillorn-bench.XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi

# ---- inputs ----------------------------------------------------------------

# A text of COUNT words drawn from a vocabulary of 1,200 with a skewed frequency,
# so that most words repeat; a sixth are capitalised, a few in capitals. The
# generator is its own, so that every awk and every machine makes the same bytes.
make_words() {
    awk -v count="$1" '
        function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }
        BEGIN {
            seed = 12345
            letters = "abcdefghijklmnopqrstuvwxyz"
            vocabulary = 1200
            for (i = 0; i < vocabulary; i++) {
                length_ = 3 + int(rnd() * 9)
                w = ""
                for (j = 0; j < length_; j++) w = w substr(letters, 1 + int(rnd() * 26), 1)
                word[i] = w
            }
            for (k = 0; k < count; k++) {
                w = word[int(vocabulary * rnd() * rnd() * rnd())]
                r = rnd()
                if (r < 0.15) w = toupper(substr(w, 1, 1)) substr(w, 2)
                else if (r < 0.18) w = toupper(w)
                s = rnd()
                printf "%s%s", w, (s < 0.80 ? " " : s < 0.90 ? ", " : s < 0.97 ? ". " : ".\r\n")
            }
        }'
}

# FILE of SIZE bytes of digits, punctuation, blanks and CR LF, with no letter at all.
make_separators() {
    local file=$1 size=$2 chunk="$work/separators.chunk"
    if [ ! -s "$chunk" ]; then
        awk 'BEGIN {
            alphabet = "0123456789 .,;:!?-()\047\"\t #%&*+/<=>[]_{|}~"
            seed = 99
            for (line = 0; line < 14564; line++) {
                text = ""
                for (i = 0; i < 70; i++) {
                    seed = (seed * 16807) % 2147483647
                    text = text substr(alphabet, 1 + seed % length(alphabet), 1)
                }
                printf "%s\r\n", text
            }
        }' >"$chunk"
    fi
    local chunk_size
    chunk_size=$(wc -c <"$chunk")
    for ((i = 0; i * chunk_size < size; i++)); do cat "$chunk"; done >"$file"
    truncate -s "$size" "$file"
}

word_counts=(625 1250 2500 4999)
separator_sizes=()
for mb in $((separator_mb / 8)) $((separator_mb / 4)) $((separator_mb / 2)) "$separator_mb"; do
    separator_sizes+=($((mb * 1000000)))
done

echo "generating inputs in $work"
for n in "${word_counts[@]}"; do
    [ -s "$work/words-$n.txt" ] || make_words "$n" >"$work/words-$n.txt"
done
: >"$work/empty.txt"
for size in "${separator_sizes[@]}"; do
    [ -s "$work/separators-$size.txt" ] || make_separators "$work/separators-$size.txt" "$size"
done
words="$work/words-4999.txt"
separators="$work/separators-${separator_sizes[3]}.txt"
separator_bytes=${separator_sizes[3]}

# ---- measuring -------------------------------------------------------------

# hyperfine's medians in seconds, one line per command, in the order given.
medians() {
    local csv="$work/result.csv"
    hyperfine --style none --export-csv "$csv" "$@" >/dev/null 2>&1
    awk -F, 'NR > 1 { print $4 }' "$csv"
}

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ms() { awk -v s="$1" 'BEGIN { printf "%.3f ms", s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { ok = op == "<=" ? v <= t : v >= t; print ok ? "met" : "NOT met" }'; }

pipeline="LC_ALL=C tr -cs 'A-Za-z' '\\n' < $words | LC_ALL=C sort -f -u"

echo
echo "== 1. a run over $(wc -c <"$words") bytes of 4,999 words, file operand, output to a file"
: >"$work/target1.rounds"
for ((r = 1; r <= short_rounds; r++)); do
    mapfile -t m < <(medians -N --warmup 20 --runs 100 --output "$work/out.txt" \
        -n true true \
        -n quillorn "$program $words" \
        -n pipeline "sh -c \"$pipeline\"")
    echo "round $r: true $(ms "${m[0]}"), quillorn $(ms "${m[1]}"), pipeline $(ms "${m[2]}"):" \
        "quillorn/true $(ratio "${m[1]}" "${m[0]}"), quillorn/pipeline $(ratio "${m[1]}" "${m[2]}")"
    echo "$(ratio "${m[1]}" "${m[0]}") $(ratio "${m[1]}" "${m[2]}")" >>"$work/target1.rounds"
done
to_true=$(awk '{ print $1 }' "$work/target1.rounds" | median)
to_pipeline=$(awk '{ print $2 }' "$work/target1.rounds" | median)
echo "median over $short_rounds rounds: quillorn/true $to_true (target <= 2.0: $(verdict "$to_true" "<=" 2.0))," \
    "quillorn/pipeline $to_pipeline (target <= 0.25: $(verdict "$to_pipeline" "<=" 0.25))"

echo
echo "== 2. $separator_bytes bytes of separators only, read to the end"
: >"$work/target2.rounds"
for ((r = 1; r <= rounds; r++)); do
    mapfile -t m < <(medians -N --warmup 2 --runs 10 \
        -n cat "cat $separators" \
        -n quillorn "$program $separators" \
        -n tr "sh -c \"LC_ALL=C tr -cs 'A-Za-z' '\\n' < $separators\"" \
        -n pipe-cat "sh -c \"cat $separators | cat\"" \
        -n pipe-quillorn "sh -c \"cat $separators | $program\"" \
        -n pipe-tr "sh -c \"cat $separators | LC_ALL=C tr -cs 'A-Za-z' '\\n'\"")
    gbs() { awk -v b="$separator_bytes" -v s="$1" 'BEGIN { printf "%.2f", b / s / 1e9 }'; }
    echo "round $r: file: cat $(gbs "${m[0]}") GB/s, quillorn $(gbs "${m[1]}") GB/s, tr $(gbs "${m[2]}") GB/s;" \
        "pipe: cat | cat $(gbs "${m[3]}") GB/s, cat | quillorn $(gbs "${m[4]}") GB/s, cat | tr $(gbs "${m[5]}") GB/s"
    echo "$(gbs "${m[1]}") $(ratio "${m[2]}" "${m[1]}") $(gbs "${m[4]}") $(ratio "${m[5]}" "${m[4]}") $(gbs "${m[3]}")" \
        >>"$work/target2.rounds"
done
column_median() { awk -v c="$1" '{ print $c }' "$work/target2.rounds" | median; }
file_gbs=$(column_median 1)
file_vs_tr=$(column_median 2)
pipe_gbs=$(column_median 3)
pipe_vs_tr=$(column_median 4)
pipe_floor=$(column_median 5)
echo "median over $rounds rounds:"
echo "  file operand: $file_gbs GB/s (target >= 2: $(verdict "$file_gbs" ">=" 2)), $file_vs_tr times tr -cs (target >= 3: $(verdict "$file_vs_tr" ">=" 3))"
echo "  through a pipe: $pipe_gbs GB/s (target >= 2: $(verdict "$pipe_gbs" ">=" 2)), $pipe_vs_tr times tr -cs (target >= 3: $(verdict "$pipe_vs_tr" ">=" 3));" \
    "the pipe itself (cat | cat) carries $pipe_floor GB/s"

echo
echo "== 3. peak resident memory (/usr/bin/time -v), target under 2 MiB (2048 KiB)"
peak() {
    /usr/bin/time -v "$@" 2>&1 >/dev/null | awk -F': ' '/Maximum resident set size/ { print $2 }'
}
for n in "${word_counts[@]}"; do
    echo "  $n words, file operand: $(peak "$program" "$work/words-$n.txt") KiB"
done
for size in "${separator_sizes[@]}"; do
    echo "  $size bytes of separators, file operand: $(peak "$program" "$work/separators-$size.txt") KiB"
done
pipe_peak=$(cat "$separators" | /usr/bin/time -v "$program" 2>&1 >/dev/null |
    awk -F': ' '/Maximum resident set size/ { print $2 }')
echo "  $separator_bytes bytes of separators, through a pipe: $pipe_peak KiB"
echo "  (true, for scale: $(peak true) KiB)"

echo
echo "== 4. growth: time against input bytes, and against words kept"
: >"$work/bytes.rounds"
for ((r = 1; r <= rounds; r++)); do
    runs=()
    for size in "${separator_sizes[@]}"; do runs+=(-n "$size" "$program $work/separators-$size.txt"); done
    mapfile -t m < <(medians -N --warmup 2 --runs 10 "${runs[@]}")
    echo "${m[*]}" >>"$work/bytes.rounds"
done
echo "  separators only, file operand (median of $rounds rounds):"
for i in "${!separator_sizes[@]}"; do
    t=$(awk -v c=$((i + 1)) '{ print $c }' "$work/bytes.rounds" | median)
    awk -v b="${separator_sizes[$i]}" -v s="$t" \
        'BEGIN { printf "  %10d bytes: %8.2f ms, %.3f ns per byte\n", b, s * 1000, s * 1e9 / b }'
done

# The words' own cost is what a run takes beyond a run on an empty file.
: >"$work/words.rounds"
for ((r = 1; r <= short_rounds; r++)); do
    runs=(-n empty "$program $work/empty.txt")
    for n in "${word_counts[@]}"; do runs+=(-n "$n" "$program $work/words-$n.txt"); done
    mapfile -t m < <(medians -N --warmup 20 --runs 100 --output "$work/out.txt" "${runs[@]}")
    line=""
    for i in "${!word_counts[@]}"; do line+="$(awk -v a="${m[$((i + 1))]}" -v e="${m[0]}" 'BEGIN { print a - e }') "; done
    echo "$line" >>"$work/words.rounds"
done
echo "  words, file operand, time beyond a run on an empty file (median of $short_rounds rounds):"
for i in "${!word_counts[@]}"; do
    d=$(awk -v c=$((i + 1)) '{ print $c }' "$work/words.rounds" | median)
    awk -v n="${word_counts[$i]}" -v d="$d" \
        'BEGIN { printf "  %10d words: %8.3f ms, %6.1f ns per n log2 n\n", n, d * 1000, d * 1e9 / (n * log(n) / log(2)) }'
done

# In one process, with no start-up to subtract, the micro-benchmarks fit the growth directly.
bench_program=${BENCH_PROGRAM:-$here/../build/bench/bench/quillorn_bench}
if [ -x "$bench_program" ]; then
    echo "  micro-benchmarks ($bench_program), fitted by Google Benchmark:"
    "$bench_program" --benchmark_filter='sort_words_table|scan_separators|scan_text' 2>/dev/null |
        awk '/^(sort_words_table|scan_separators|scan_text)/ { print "  " $0 }'
else
    echo "  (no micro-benchmarks at $bench_program: cmake --preset bench && cmake --build --preset bench, or set BENCH_PROGRAM)"
fi
