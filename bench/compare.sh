#!/usr/bin/env bash
# Measures quillorn side by side with static no-ops of glibc and of musl, cat and an earlier build, and prints each target as a ratio.
#
#   bench/compare.sh [PROGRAM]        PROGRAM defaults to build/release/quillorn
#
# BASELINE names an earlier build, measured in the same hyperfine calls; the
# "nothing gets worse" target and the next targets of time and faults need it.
# EXTRA_INPUT names a file of one's own, measured as input (x) beside the
# generated ones (bench/inputs.sh). ROUNDS (default 11) sets how often each
# comparison is repeated: every ratio printed is the median over the rounds of
# the ratio of the medians within a round, so that a burst of load on a shared
# machine spoils one round, not the result; every second round runs its
# commands in the reverse order. QUICK=1 takes 3 rounds and 50 MB
# of separators, for a run of a minute or so. SEPARATOR_MB (default 200) sets
# the size of input (d). WORK names a directory for the generated inputs
# (default: a fresh one under /tmp, removed at the end). Nothing is installed:
# missing tools are named.
#
# The lines that say "next target" hold the program to the engine's next
# goals, set beside the release build of 42f8a6d as BASELINE: where text
# repeats its words, a fifth fewer page faults and much less time, most on the
# real text (e), whose groups are the largest; no more time on different
# words, and no more anywhere else. BENCHMARKS.md ("The next targets") says
# why each is where it is.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/inputs.sh"

program=$(realpath "${1:-$here/../build/release/quillorn}")
baseline=${BASELINE:+$(realpath "$BASELINE")}
if [ -n "${QUICK:-}" ]; then
    rounds=${ROUNDS:-3}
    separator_mb=${SEPARATOR_MB:-50}
else
    rounds=${ROUNDS:-11}
    separator_mb=${SEPARATOR_MB:-200}
fi
samples=11 # runs of /usr/bin/time -v whose median is taken

missing=()
command -v hyperfine >/dev/null || missing+=("hyperfine (Debian package hyperfine)")
[ -x /usr/bin/time ] && /usr/bin/time -v true >/dev/null 2>&1 || missing+=("/usr/bin/time -v (Debian package time)")
command -v valgrind >/dev/null || missing+=("valgrind (Debian package valgrind)")
command -v cc >/dev/null || missing+=("cc (Debian package gcc)")
command -v musl-gcc >/dev/null || missing+=("musl-gcc (Debian package musl-tools)")
for tool in awk tr sort tac cat truncate sh; do
    command -v "$tool" >/dev/null || missing+=("$tool (Debian package coreutils or mawk)")
done
[ -x "$program" ] || missing+=("$program (build it: cmake --workflow --preset release)")
[ -z "$baseline" ] || [ -x "$baseline" ] || missing+=("$baseline (BASELINE)")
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

# The honest floors: a program that starts and ends, linked statically, as the
# release build is, once against glibc and once against musl. The first is what
# a static program costs here; over the second, what remains is the program's own.
printf 'int main(void) { return 0; }\n' >"$work/noop.c"
for libc in glibc musl; do
    compiler=cc package=libc6-dev
    [ "$libc" = glibc ] || compiler=musl-gcc package=musl-tools
    if ! "$compiler" -O2 -static -o "$work/noop-$libc" "$work/noop.c" 2>"$work/noop.err"; then
        echo "compare.sh: $compiler can't link a static program (Debian package $package):" >&2
        cat "$work/noop.err" >&2
        exit 1
    fi
done

echo "generating inputs in $work"
text=$work/a-text.txt
distinct=$work/b-distinct.txt
licence=$work/e-licence.txt
extra=$work/x-extra.txt
empty=$work/c-empty.txt
separators=$work/d-separators.txt
separator_bytes=$((separator_mb * 1000000))
[ -s "$text" ] || make_input a "$text"
[ -s "$distinct" ] || make_input b "$distinct"
[ -s "$licence" ] || make_input e "$licence"
[ -z "${EXTRA_INPUT:-}" ] || make_input x "$extra"
: >"$empty"
[ -f "$separators" ] && [ "$(wc -c <"$separators")" -eq "$separator_bytes" ] ||
    make_separators "$separators" "$separator_bytes" "$work"

# ---- measuring -------------------------------------------------------------

# The programs measured, by name: quillorn, and the baseline when there is one.
# Each runs from a copy in the scratch directory: how a file came to be written
# (by the linker, by cp) changes how the kernel maps its pages at start-up,
# and so its faults and resident memory; copies are all written alike.
names=(quillorn)
cp "$program" "$work/quillorn"
programs=("$work/quillorn")
if [ -n "$baseline" ]; then
    names+=(baseline)
    cp "$baseline" "$work/baseline"
    programs+=("$work/baseline")
fi
noops=()
for libc in glibc musl; do
    cp "$work/noop-$libc" "$work/noop-$libc.copy"
    noops+=("$work/noop-$libc.copy")
done

# medians ROUND OPTION... -n NAME COMMAND...: hyperfine's medians in seconds,
# one line per command, in the order given. Every second round runs the
# commands in the reverse order, so that neither the first nor the last place
# in a call, nor a drift of the machine's load along it, favours one of them.
medians() {
    local round=$1 csv="$work/result.csv" options=() commands=() i
    shift
    while [ "$1" != -n ]; do
        options+=("$1")
        shift
    done
    if ((round % 2 == 0)); then
        while [ $# -gt 0 ]; do
            commands=("$1" "$2" "$3" "${commands[@]}")
            shift 3
        done
    else
        commands=("$@")
    fi
    hyperfine --style none --export-csv "$csv" "${options[@]}" "${commands[@]}" >/dev/null 2>&1
    if ((round % 2 == 0)); then
        awk -F, 'NR > 1 { print $4 }' "$csv" | tac
    else
        awk -F, 'NR > 1 { print $4 }' "$csv"
    fi
}

# The median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
verdict() { awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { ok = op == "<=" ? v <= t : v >= t; print ok ? "met" : "NOT met" }'; }
thousands() { printf "%'d" "$1" 2>/dev/null || echo "$1"; }

# rounds_of FILE: the median of each column of FILE, one line of medians.
rounds_of() {
    local columns c line=""
    columns=$(awk 'NR == 1 { print NF }' "$1")
    for ((c = 1; c <= columns; c++)); do line+="$(awk -v c="$c" '{ print $c }' "$1" | median) "; done
    echo "$line"
}

# startup_target LABEL FILE: the two no-ops' times in microseconds, then each
# program's time over the glibc no-op's and over the musl no-op's, two figures a
# program, and with a baseline quillorn's time over the baseline's; one
# hyperfine call per round.
startup_target() {
    local label=$1 file=$2 rounds_file="$work/$1.rounds" r i
    : >"$rounds_file"
    for ((r = 1; r <= rounds; r++)); do
        local runs=(-n no-op-glibc "${noops[0]}" -n no-op-musl "${noops[1]}")
        for i in "${!names[@]}"; do runs+=(-n "${names[$i]}" "${programs[$i]} $file"); done
        mapfile -t m < <(medians "$r" -N --warmup 20 --runs 100 --output "$work/out.txt" "${runs[@]}")
        local line
        line="$(awk -v g="${m[0]}" -v u="${m[1]}" 'BEGIN { printf "%.0f %.0f ", g * 1e6, u * 1e6 }')"
        for i in "${!names[@]}"; do line+="$(ratio "${m[$((i + 2))]}" "${m[0]}") $(ratio "${m[$((i + 2))]}" "${m[1]}") "; done
        [ -z "$baseline" ] || line+="$(ratio "${m[2]}" "${m[3]}")"
        echo "$line" >>"$rounds_file"
    done
    rounds_of "$rounds_file"
}

# instructions LABEL FILE: each program's count on FILE, in the order of names.
instructions() {
    local i line=""
    for i in "${!names[@]}"; do line+="$(count_instructions "${programs[$i]}" "$2") "; done
    echo "$line"
}

# report_startup TARGET WHAT TIME-LIMIT INSTRUCTION-LIMIT FILE [NEXT-TIME-LIMIT
# [NEXT-INSTRUCTION-LIMIT]]: measures FILE and prints the target's lines; an
# empty limit sets no target. With a baseline, NEXT-TIME-LIMIT bounds
# quillorn's time over the baseline's ("same" for no higher, within 5 %).
report_startup() {
    local target=$1 what=$2 limit=$3 instruction_limit=$4 file=$5 next_limit=${6:-} next_instructions=${7:-}
    local -a times counts
    read -r -a times <<<"$(startup_target "$target" "$file")"
    read -r -a counts <<<"$(instructions "$target" "$file")"
    echo "$target. $what"
    if [ -n "$limit" ]; then
        echo "   quillorn: ${times[2]} x the static glibc no-op (target <= $limit: $(verdict "${times[2]}" "<=" "$limit")), ${times[3]} x the static musl no-op"
    else
        echo "   quillorn: ${times[2]} x the static glibc no-op, ${times[3]} x the static musl no-op"
    fi
    if [ -n "$instruction_limit" ]; then
        echo "   quillorn: $(thousands "${counts[0]}") instructions (target <= $(thousands "$instruction_limit"):" \
            "$(verdict "${counts[0]}" "<=" "$instruction_limit"))"
    elif [ -z "$next_instructions" ]; then
        echo "   quillorn: $(thousands "${counts[0]}") instructions"
    fi
    [ -z "$baseline" ] || echo "   baseline: ${times[4]} x the static glibc no-op, ${times[5]} x the static musl no-op, $(thousands "${counts[1]}") instructions"
    echo "   (the no-ops in these calls: glibc ${times[0]} us, musl ${times[1]} us)"
    if [ -n "$baseline" ]; then
        local against="   quillorn: ${times[6]} x the baseline's time"
        case $next_limit in
            "") echo "$against" ;;
            same) echo "$against (next target: no higher, within 5 %: $(verdict "${times[6]}" "<=" 1.05))" ;;
            *) echo "$against (next target <= $next_limit: $(verdict "${times[6]}" "<=" "$next_limit"))" ;;
        esac
    fi
    [ -z "$next_instructions" ] || echo "   quillorn: $(thousands "${counts[0]}") instructions" \
        "(next target <= $(thousands "$next_instructions"): $(verdict "${counts[0]}" "<=" "$next_instructions"))"
}

echo
echo "Each figure is the median over $rounds rounds of a ratio of medians measured side by side in one hyperfine call."
echo
report_startup 1 "(a) $(wc -c <"$text") bytes, 4,999 words of a text, file operand, output to a file" 0.9 1200000 "$text" 0.85 650000
report_startup 2 "(b) 4,999 different words of 1 to 31 letters, mixed case" 1.25 1300000 "$distinct" 1.0 1000000
report_startup 3 "(c) an empty file" 0.5 "" "$empty" same

echo "4. (d) $separator_bytes bytes of separators only, file operand: throughput against cat FILE > /dev/null"
: >"$work/4.rounds"
for ((r = 1; r <= rounds; r++)); do
    runs=(-n cat "cat $separators")
    for i in "${!names[@]}"; do runs+=(-n "${names[$i]}" "${programs[$i]} $separators"); done
    mapfile -t m < <(medians "$r" -N --warmup 2 --runs 10 "${runs[@]}")
    line=""
    for i in "${!names[@]}"; do line+="$(ratio "${m[0]}" "${m[$((i + 1))]}") "; done
    [ -z "$baseline" ] || line+="$(ratio "${m[2]}" "${m[1]}")"
    echo "$line" >>"$work/4.rounds"
done
read -r -a to_cat <<<"$(rounds_of "$work/4.rounds")"
echo "   quillorn: ${to_cat[0]} x the throughput of cat (target >= 0.8: $(verdict "${to_cat[0]}" ">=" 0.8))"
if [ -n "$baseline" ]; then
    echo "   baseline: ${to_cat[1]} x the throughput of cat"
    echo "   quillorn: ${to_cat[2]} x the throughput of the baseline (no lower, within 5 %:" \
        "$(verdict "${to_cat[2]}" ">=" 0.95))"
fi

# ---- nothing gets worse ----------------------------------------------------

echo "5. nothing gets worse: peak resident memory and minor page faults (/usr/bin/time -v, median of $samples runs)"

# resources [--pipe FILE] PROGRAM-AND-ARGS...: "peak-KiB minor-faults", the medians
# over the samples. With --pipe the program reads FILE from cat through a pipe,
# and is measured alone: neither cat nor a shell counts.
resources() {
    local s piped=""
    if [ "$1" = --pipe ]; then
        piped=$2
        shift 2
    fi
    : >"$work/resources"
    for ((s = 0; s < samples; s++)); do
        if [ -n "$piped" ]; then
            cat "$piped" | /usr/bin/time -v "$@" 2>&1 >/dev/null
        else
            /usr/bin/time -v "$@" 2>&1 >/dev/null
        fi | awk -F': ' '
            /Maximum resident set size/ { rss = $2 }
            /Minor \(reclaiming a frame\) page faults/ { faults = $2 }
            END { print rss, faults }' >>"$work/resources"
    done
    echo "$(awk '{ print $1 }' "$work/resources" | median) $(awk '{ print $2 }' "$work/resources" | median)"
}

worse=0
inputs=("(a) $text" "(b) $distinct" "(c) $empty" "(d) $separators" "(d) through a pipe" "(e) $licence")
[ -z "${EXTRA_INPUT:-}" ] || inputs+=("(x) $extra")
for input in "${inputs[@]}"; do
    label=${input%% *}
    file=${input#* }
    line="   $label"
    [ "$file" = "through a pipe" ] && line+=" through a pipe"
    for i in "${!names[@]}"; do
        if [ "$file" = "through a pipe" ]; then
            read -r rss faults <<<"$(resources --pipe "$separators" "${programs[$i]}")"
        else
            read -r rss faults <<<"$(resources "${programs[$i]}" "$file")"
        fi
        line+=" ${names[$i]} $rss KiB, $faults faults;"
        [ "$input" != "(a) $text" ] || text_faults[i]=$faults
        if [ "$i" -eq 0 ]; then
            new_rss=$rss new_faults=$faults
        elif [ "$new_rss" -gt "$rss" ] || [ "$new_faults" -gt "$faults" ]; then
            line+=" HIGHER"
            worse=1
        fi
    done
    echo "$line"
done
echo "   (the no-ops, for scale: glibc $(resources "${noops[0]}" | awk '{ print $1 " KiB, " $2 " faults" }')," \
    "musl $(resources "${noops[1]}" | awk '{ print $1 " KiB, " $2 " faults" }'))"

# The pipe: throughput through cat FILE | quillorn, beside cat FILE | cat and the tr filter.
: >"$work/pipe.rounds"
for ((r = 1; r <= rounds; r++)); do
    runs=(-n pipe-cat "sh -c \"cat $separators | cat\"")
    for i in "${!names[@]}"; do runs+=(-n "pipe-${names[$i]}" "sh -c \"cat $separators | ${programs[$i]}\""); done
    runs+=(-n pipe-tr "sh -c \"cat $separators | LC_ALL=C tr -cs 'A-Za-z' '\\n'\"")
    mapfile -t m < <(medians "$r" -N --warmup 2 --runs 10 "${runs[@]}")
    line="$(awk -v b="$separator_bytes" -v s="${m[1]}" 'BEGIN { printf "%.2f", b / s / 1e9 }') "
    line+="$(ratio "${m[0]}" "${m[1]}") $(ratio "${m[${#names[@]} + 1]}" "${m[1]}")"
    [ -z "$baseline" ] || line+=" $(ratio "${m[2]}" "${m[1]}")"
    echo "$line" >>"$work/pipe.rounds"
done
read -r -a pipe <<<"$(rounds_of "$work/pipe.rounds")"
echo "   through a pipe: quillorn ${pipe[0]} GB/s, ${pipe[1]} x the throughput of cat | cat, ${pipe[2]} x that of cat | tr -cs"
if [ -n "$baseline" ]; then
    echo "   through a pipe: quillorn ${pipe[3]} x the throughput of the baseline (no lower, within 5 %:" \
        "$(verdict "${pipe[3]}" ">=" 0.95))"
    awk -v p="${pipe[3]}" 'BEGIN { exit !(p < 0.95) }' && worse=1
    echo "   target 5: $([ "$worse" -eq 0 ] && echo "met" || echo "NOT met")"
    faults_ratio=$(ratio "${text_faults[0]}" "${text_faults[1]}")
    echo "   (a) minor faults: quillorn $faults_ratio x the baseline's (next target <= 0.8: $(verdict "$faults_ratio" "<=" 0.8))"
else
    echo "   (set BASELINE to an earlier build to compare memory, faults and the pipe against it)"
fi

# ---- the program's file ----------------------------------------------------

# Statically linked against musl, the program carries nothing of glibc, whose
# symbol versions (GLIBC_2.2.5, GLIBC_PRIVATE and the like) any part of it
# linked in would bring along.
size=$(wc -c <"$program")
versions=$(grep -a -o 'GLIBC_[A-Z0-9_.]*' "$program" | sort -u | tr '\n' ' ' || true)
echo "6. the program's file: $(thousands "$size") bytes (target <= 65,536: $(verdict "$size" "<=" 65536))," \
    "glibc's names in it: ${versions:-none} (target: none: $([ -z "$versions" ] && echo met || echo "NOT met"))"

# ---- a real text, and an input of one's own --------------------------------

report_startup 7 "(e) $(wc -c <"$licence") bytes, the first 4,999 words of $licence_text, file operand, output to a file" \
    "" "" "$licence" 0.80 700000
if [ -n "${EXTRA_INPUT:-}" ]; then
    report_startup 8 "(x) $(wc -c <"$extra") bytes of $EXTRA_INPUT, file operand, output to a file" "" "" "$extra"
    # However it is built against the program, no input may cost more than a
    # few times what different words do.
    read -r -a counts <<<"$(instructions x "$distinct")"
    read -r -a extra_counts <<<"$(instructions x "$extra")"
    per_distinct=$(ratio "${extra_counts[0]}" "${counts[0]}")
    echo "   quillorn: $per_distinct x the instructions of (b) (next target <= 3: $(verdict "$per_distinct" "<=" 3))"
fi
