# Sourced by the benchmark scripts: the inputs they measure on, and the instruction count of one run.
#
# Every generator is its own (a fixed linear congruential sequence in awk), so
# that every awk and every machine makes the same bytes.

# rnd(): the next number of the sequence, from 0 to 1, for an awk program that sets seed.
random_awk='function rnd() { seed = (seed * 16807) % 2147483647; return seed / 2147483647 }'

# (a) A text of COUNT words drawn from a vocabulary of 1,200 with a skewed
# frequency, so that most words repeat; a sixth are capitalised, a few in
# capitals; blanks, commas, full stops and CR LF between them.
make_text_words() {
    awk -v count="$1" "$random_awk"'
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

# (b) COUNT words of 1 to 31 letters drawn at random, each letter in either
# case, no two of them equal ignoring case; ten to a line.
make_distinct_words() {
    awk -v count="$1" "$random_awk"'
        BEGIN {
            seed = 4242
            lower = "abcdefghijklmnopqrstuvwxyz"
            upper = "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
            while (k < count) {
                n = 1 + int(rnd() * 31)
                w = ""
                for (j = 0; j < n; j++) {
                    c = 1 + int(rnd() * 26)
                    w = w substr(rnd() < 0.5 ? lower : upper, c, 1)
                }
                if (tolower(w) in seen) continue
                seen[tolower(w)] = 1
                k++
                printf "%s%s", w, (k % 10 == 0 ? "\r\n" : " ")
            }
        }'
}

# (d) FILE of SIZE bytes of digits, punctuation, blanks and CR LF, with no
# letter at all: a chunk of about 1 MB, made once in SCRATCH, repeated.
make_separators() {
    local file=$1 size=$2 chunk="$3/separators.chunk"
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
    local chunk_size i
    chunk_size=$(wc -c <"$chunk")
    for ((i = 0; i * chunk_size < size; i++)); do cat "$chunk"; done >"$file"
    truncate -s "$size" "$file"
}

# (e) A real text: the first COUNT words of the GNU General Public License,
# version 3, as every Debian machine has it (package base-files), cut right
# after the letter that ends the COUNT-th word, so that a run of COUNT words
# completes. The licence's text has not changed since 2007.
licence_text=/usr/share/common-licenses/GPL-3
make_licence_words() {
    if [ ! -r "$licence_text" ]; then
        echo "inputs.sh: can't read $licence_text, input (e) (Debian package base-files)" >&2
        return 1
    fi
    first_words "$1" "$licence_text"
}

# The first COUNT words of FILE, counted as the program counts them: runs of
# ASCII letters, every occurrence, a run of 32 letters or more cut into words
# of 31 with the 32nd dropped. The bytes are FILE's, up to the last letter of
# the COUNT-th word; a FILE with fewer words is refused.
first_words() {
    local count=$1 file=$2 end
    end=$(LC_ALL=C awk -v count="$count" '
        {
            rest = $0
            at = 0
            while (match(rest, /[A-Za-z]+/)) {
                run = at + RSTART - 1
                for (piece = 0; piece < RLENGTH; piece += 32) {
                    if (++words == count) {
                        print offset + run + piece + (RLENGTH - piece < 31 ? RLENGTH - piece : 31)
                        exit
                    }
                }
                at += RSTART + RLENGTH - 1
                rest = substr(rest, RSTART + RLENGTH)
            }
            offset += length($0) + 1
        }' "$file")
    if [ -z "$end" ]; then
        echo "inputs.sh: $file holds fewer than $count words" >&2
        return 1
    fi
    head -c "$end" "$file"
}

# Inputs built against the engine, each printed to standard output: COUNT
# different words, one to a line, in the shape of KIND:
#   shared N     31 letters, the first N of them the same in every word, the
#                rest drawn at random: the table compares such words in full
#                where their hashes meet, and the sort keys them again for
#                every eight letters they share;
#   breakaway    31 letters, one word leaving the others' letters at each of
#                the first 28, the rest alike in those 28 and apart in the
#                last three: each distribution of the sort sets one word apart;
#   same-hash    a letter, a run of a's and a letter, as "qaaaaaaaz": those of 9
#                to 16 letters with the same first and last letters have the
#                same first eight and the same last eight, and so the same
#                hash under every seed, and those of 17 to 24 too.
# bench/colliding_words.c builds words whose hashes meet under one seed.
make_built_words() {
    awk -v kind="$1" -v count="$2" -v shared="${3:-0}" "$random_awk"'
        function letter() { return substr(letters, 1 + int(rnd() * 26), 1) }
        function put(w) {
            if (w in seen) return
            seen[w] = 1
            printf "%s\r\n", w
            made++
        }
        BEGIN {
            seed = 2718
            letters = "abcdefghijklmnopqrstuvwxyz"
            if (kind == "shared") {
                for (j = 0; j < shared; j++) prefix = prefix letter()
                while (made < count) {
                    w = prefix
                    for (j = shared; j < 31; j++) w = w letter()
                    put(w)
                }
            } else if (kind == "breakaway") {
                # The letters kept are b to y, so that a z or an a leaves them.
                for (j = 0; j < 28; j++) prefix = prefix substr(letters, 2 + int(rnd() * 24), 1)
                for (p = 0; p < 28 && made < count; p++) {
                    w = substr(prefix, 1, p) (rnd() < 0.5 ? "a" : "z")
                    for (j = p + 1; j < 31; j++) w = w letter()
                    put(w)
                }
                while (made < count) put(prefix letter() letter() letter())
            } else if (kind == "same-hash") {
                for (low = 9; made < count && low <= 17; low += 8)
                    for (c = 1; made < count && c <= 26; c++)
                        for (d = 1; made < count && d <= 26; d++)
                            for (n = low; made < count && n < low + 8; n++) {
                                w = substr(letters, c, 1)
                                for (j = 2; j < n; j++) w = w "a"
                                put(w substr(letters, d, 1))
                            }
            } else {
                print "inputs.sh: no kind of built words (" kind ")" > "/dev/stderr"
                exit 1
            }
        }'
}

# The inputs of words that the benchmarks measure, by label, and make_input
# LABEL FILE, which writes one. EXTRA_INPUT names a file of one's own, (x),
# measured beside them as it is: an input built against the program, say.
word_inputs=(a b e)
[ -z "${EXTRA_INPUT:-}" ] || word_inputs+=(x)
make_input() {
    case $1 in
        a) make_text_words 4999 ;;
        b) make_distinct_words 4999 ;;
        e) make_licence_words 4999 ;;
        x)
            if [ ! -r "$EXTRA_INPUT" ]; then
                echo "inputs.sh: can't read $EXTRA_INPUT (EXTRA_INPUT)" >&2
                return 1
            fi
            cat "$EXTRA_INPUT"
            ;;
        *)
            echo "inputs.sh: no input ($1)" >&2
            return 1
            ;;
    esac >"$2"
}

# The instructions that one run of PROGRAM on FILE executes, as cachegrind
# counts them. The run gets an empty environment, whose size would otherwise
# change the count of start-up; its output goes to /dev/null. A run that
# fails is reported, and gives no count.
count_instructions() {
    local program=$1 file=$2 out status=0
    out=$(mktemp)
    env -i valgrind --tool=cachegrind --cache-sim=no --cachegrind-out-file="$out" --log-file=/dev/null \
        "$program" "$file" >/dev/null 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
        echo "count_instructions: $program $file ended with status $status" >&2
        rm -f "$out"
        return 1
    fi
    awk '/^summary:/ { print $2 }' "$out"
    rm -f "$out"
}
