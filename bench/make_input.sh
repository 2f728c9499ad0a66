#!/usr/bin/env bash
# Writes one of the benchmark inputs to standard output, the same bytes on every machine.
#
#   bench/make_input.sh text [COUNT]       COUNT words (default 4999) of a text: about 1,000
#                                          groups, mixed case, the common words repeated often
#   bench/make_input.sh distinct [COUNT]   COUNT words (default 4999) of 1 to 31 random letters,
#                                          mixed case, no two equal ignoring case
#   bench/make_input.sh separators [MB]    MB million bytes (default 200) of digits, punctuation,
#                                          blanks and CR LF, with no letter at all
#
# Each generator carries its own random numbers, so that every awk makes the same bytes.
set -euo pipefail

# The generators' random numbers: the minimal standard generator, as awk's doubles hold it exactly.
random='function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }'

kind=${1:-}
case "$kind" in
text)
    awk -v count="${2:-4999}" "$random"'
        BEGIN {
            seed = 12345
            letters = "abcdefghijklmnopqrstuvwxyz"
            vocabulary = 2000
            for (i = 0; i < vocabulary; i++) {
                n = 2 + int(rnd() * 10)
                w = ""
                for (j = 0; j < n; j++) w = w substr(letters, 1 + int(rnd() * 26), 1)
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
    ;;
distinct)
    awk -v count="${2:-4999}" "$random"'
        BEGIN {
            seed = 4242
            lower = "abcdefghijklmnopqrstuvwxyz"
            upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            made = 0
            while (made < count) {
                n = 1 + int(rnd() * 31)
                w = ""
                for (j = 0; j < n; j++) {
                    c = 1 + int(rnd() * 26)
                    w = w substr(rnd() < 0.5 ? lower : upper, c, 1)
                }
                if (tolower(w) in seen) continue
                seen[tolower(w)] = 1
                printf "%s%s", w, (made % 12 == 11 ? "\r\n" : " ")
                made++
            }
        }'
    ;;
separators)
    size=$((${2:-200} * 1000000))
    # One chunk of about 1 MB, repeated and cut to the size.
    chunk=$(mktemp)
    trap 'rm -f "$chunk"' EXIT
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
    chunk_size=$(wc -c <"$chunk")
    for ((i = 0; i < size / chunk_size; i++)); do cat "$chunk"; done
    head -c $((size % chunk_size)) "$chunk"
    ;;
*)
    echo "usage: bench/make_input.sh text|distinct|separators [COUNT or MB]" >&2
    exit 1
    ;;
esac
