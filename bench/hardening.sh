#!/usr/bin/env bash
# Measures what hardening and dynamic linking cost a run: instructions under cachegrind, and time side by side under hyperfine.
#
#   bench/hardening.sh
#
# Builds four programs from this tree, under build/hardening-*: linked
# statically or dynamically, each with and without QUILLORN_HARDEN (the
# release preset is the static hardened one, the package preset the dynamic
# hardened one). Each runs on a text of 4,999 words (the sample's words over
# and over) and on an empty file, which leaves the start-up alone. ROUNDS
# (default 11) hyperfine calls each time all four side by side; a ratio printed
# is the median over the rounds of the ratio of medians within a round.
set -euo pipefail
cd "$(dirname "$0")/.."

for tool in cmake ninja valgrind hyperfine awk; do
    command -v "$tool" >/dev/null || { echo "hardening.sh: $tool is missing" >&2; exit 1; }
done
rounds=${ROUNDS:-11}

names=(static static-hardened dynamic dynamic-hardened)
build() { # NAME PRESET HARDEN
    cmake --preset "$2" -B "build/hardening-$1" -DBUILD_TESTING=OFF -DQUILLORN_HARDEN="$3" >/dev/null
    cmake --build "build/hardening-$1" --target quillorn >/dev/null
}
build static release OFF
build static-hardened release ON
build dynamic package OFF
build dynamic-hardened package ON

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tr -cs 'A-Za-z' '\n' <sample/harbour.txt | grep . >"$work/vocabulary"
awk 'NR == FNR { word[n++] = $0; next } END { for (i = 0; i < 4999; i++) printf "%s%s", word[i % n], (i % 12 == 11 ? "\r\n" : " ") }' \
    "$work/vocabulary" /dev/null >"$work/words.txt"
: >"$work/empty.txt"
echo "inputs: $(wc -c <"$work/words.txt") bytes of 4,999 words; an empty file"

# Instructions are exact and repeatable: cachegrind with no cache simulation,
# in an empty environment so that no variable's length shifts the count.
echo
echo "instructions (valgrind --tool=cachegrind --cache-sim=no, env -i):"
printf '  %-18s %12s %12s\n' program "4,999 words" "empty file"
for name in "${names[@]}"; do
    counts=()
    for input in words empty; do
        counts+=("$(env -i valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file=/dev/null \
            "build/hardening-$name/quillorn" "$work/$input.txt" 2>&1 >/dev/null |
            awk '/I *refs:/ { gsub(",", "", $NF); print $NF }')")
    done
    printf '  %-18s %12s %12s\n' "$name" "${counts[@]}"
done

# hyperfine's medians in seconds, one line per program, in the order of names.
# hyperfine runs the programs one after the other, so every second round runs
# them in the reverse order, lest a drift in the machine favour the first.
medians() { # INPUT ROUND
    local commands=() order=("${names[@]}")
    [ $(($2 % 2)) -eq 1 ] || order=(dynamic-hardened dynamic static-hardened static)
    for name in "${order[@]}"; do commands+=(-n "$name" "build/hardening-$name/quillorn $1"); done
    hyperfine -N --style none --warmup 20 --runs 200 --output "$work/out" \
        --export-csv "$work/result.csv" "${commands[@]}" >/dev/null 2>&1
    for name in "${names[@]}"; do
        awk -F, -v name="$name" 'NR > 1 && $1 == name { print $4 }' "$work/result.csv"
    done
}
median() {
    sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for input in words empty; do
    : >"$work/rounds"
    for ((r = 1; r <= rounds; r++)); do
        mapfile -t m < <(medians "$work/$input.txt" "$r")
        awk -v a="${m[0]}" -v b="${m[1]}" -v c="${m[2]}" -v d="${m[3]}" \
            'BEGIN { printf "%.4f %.3f %.3f %.3f %.3f\n", a * 1000, b / a, c / a, d / a, d / c }' >>"$work/rounds"
    done
    column() { awk -v c="$1" '{ print $c }' "$work/rounds" | median; }
    echo
    echo "time on the $input file, median of $rounds rounds (hyperfine -N, 200 runs each):"
    echo "  static: $(column 1) ms; as a multiple of it: static-hardened $(column 2)," \
        "dynamic $(column 3), dynamic-hardened $(column 4); dynamic-hardened / dynamic $(column 5)"
done
