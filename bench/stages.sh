#!/usr/bin/env bash
# Prints where the instructions of runs (a) and (b) go: each stage of the run, counted by callgrind.
#
#   bench/stages.sh
#
# Builds the release configuration without link-time optimisation, with
# symbols, in build/profile, so that read_words, sort_words and write_words
# stay functions of their own whose instructions can be told apart; the
# counts are within a few per cent of the release build's (bench/instructions.sh).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
. "$here/inputs.sh"
root=$here/..

command -v valgrind >/dev/null || { echo "stages.sh: missing: valgrind (Debian package valgrind)" >&2; exit 1; }

build=$root/build/profile
cmake --preset release -S "$root" -B "$build" -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF -DCMAKE_CXX_FLAGS=-g \
    -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quillorn >/dev/null

work=$(mktemp -d /tmp/quillorn-stages.XXXXXX)
trap 'rm -rf "$work"' EXIT
make_text_words 4999 >"$work/a"
make_distinct_words 4999 >"$work/b"

for input in a b; do
    env -i valgrind --tool=callgrind --callgrind-out-file="$work/$input.out" --log-file=/dev/null \
        "$build/quillorn" "$work/$input" >/dev/null 2>&1
    echo "($input) inclusive instructions:"
    callgrind_annotate --inclusive=yes "$work/$input.out" 2>/dev/null | awk '
        / PROGRAM TOTALS/ { total = $1; gsub(",", "", total); print "  " $1 " the whole run" }
        /:(main|read_words|sort_words|write_words|compare_words|put_word_lines|heap_alloc)\(/ ||
        /:main \[/ {
            n = $1; gsub(",", "", n)
            name = $0; sub(/^[^:]*:/, "", name); sub(/\(.*/, "", name); sub(/ \[.*/, "", name)
            if (!(name in seen)) { seen[name] = 1; printf "  %s (%4.1f %%) %s\n", $1, 100 * n / total, name }
        }'
done
echo "(compare_words counts the writer's calls; the sort's own are inlined, inside sort_words.)"
