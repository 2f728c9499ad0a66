#!/usr/bin/env bash
# CI: the manual page lints and renders clean, lists exactly the messages the program writes, and its example runs as shown.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# mandoc lints, man-db renders as a reader sees it, col (bsdextrautils) strips the overstriking.
need step:50-man
page=doc/quillorn.1

# Style remarks are shown but allowed; a warning or worse fails the step.
mandoc -T lint -W style "$page" || true
if ! report=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$report" ]; then
    echo "mandoc finds fault with $page:" >&2
    echo "$report" >&2
    exit 1
fi

# man-db's sandbox can't start inside some containers; the page is our own file.
export MAN_DISABLE_SECCOMP=1
if ! warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || [ -n "$warnings" ]; then
    echo "man -l $page does not render clean:" >&2
    echo "$warnings" >&2
    exit 1
fi

# The debug build is the one the test command made; this only brings it up to date.
cmake --preset debug >/dev/null
cmake --build --preset debug >/dev/null
bin=$PWD/build/debug/quillorn
faults=$PWD/build/debug/tests/quillorn_faults
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Runs a command line that must fail with status 1 and prints its standard error.
refused() {
    local status=0
    bash -c "$1" 2>"$scratch/err" || status=$?
    if [ "$status" -ne 1 ]; then
        echo "'$1' ended with status $status, not 1" >&2
        exit 1
    fi
    cat "$scratch/err"
}

# Every message, made to happen. "name" is the operand, as the page calls it.
awk 'BEGIN { for (i = 0; i < 5000; i++) print "word" }' >"$scratch/5000-words"
{
    refused "'$bin' a b c"
    refused "'$bin' -x"
    refused "cd '$scratch' && '$bin' name"
    refused "QUILLORN_FAIL_HEAP_FROM=1 '$faults' -q sample/harbour.txt"
    refused "'$bin' -q '$scratch/5000-words'"
    refused "'$bin' -q /proc/self/mem"
    refused "'$bin' -q sample/harbour.txt >/dev/full"
} | tr -d '\r' | sed '/^$/d' | LC_ALL=C sort -u >"$scratch/written"

# The page's list: the tag lines of its DIAGNOSTICS section, rendered as a reader sees them.
awk '/^\.SH/ { in_section = ($2 == "DIAGNOSTICS") }
     in_section && previous ~ /^\.T[PQ]$/ { print }
     { previous = $0 }' "$page" >"$scratch/tags"
{ printf '.TH X 1\n.SH D\n.nf\n'; cat "$scratch/tags"; } |
    mandoc -T ascii | col -bx | sed -n 's/^       \([^ ]\)/\1/p' | LC_ALL=C sort -u >"$scratch/documented"

if ! diff -u --label written-by-the-program --label listed-in-the-page \
        "$scratch/written" "$scratch/documented"; then
    echo "the DIAGNOSTICS of $page differ from what the program writes" >&2
    exit 1
fi

# A line feed in a name reaches standard error as CR LF, like every other.
printf 'a\r\nb: can\047t open file\r\n' >"$scratch/expected"
refused "cd '$scratch' && '$bin' \$'a\\nb'" >"$scratch/actual"
cmp -s "$scratch/expected" "$scratch/actual" ||
    { echo "a name with a line feed is not written as the page says:" >&2; od -c "$scratch/actual" >&2; exit 1; }

# On Unix a reader that has gone away ends the program by SIGPIPE, status 141
# in a shell, with nothing on standard error. The pipe's read end is closed
# before the program starts, so that no write can ever succeed.
sigpipe=$(python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # python ignores it, and exec would hand that on
r, w = os.pipe()
os.close(r)
os.dup2(w, 1)
os.execvp("bash", ["bash", "-c", sys.argv[1]])' "'$bin' sample/harbour.txt 2>'$scratch/err'; echo \$? >&2" 2>&1)
[ "$sigpipe" = 141 ] && [ ! -s "$scratch/err" ] ||
    { echo "a closed pipe gives status '$sigpipe', not 141 as the page says" >&2; exit 1; }

# The version the banner prints is the one the page's header and the README give.
banner=$(grep '^QUILLORN v' "$scratch/written")
version=${banner#QUILLORN v}
grep -q "^\.TH QUILLORN 1 [^ ]* \"quillorn $version\"" "$page" ||
    { echo "$page: the .TH line does not give version $version" >&2; exit 1; }
grep -qF "\`$banner\`" README.md ||
    { echo "README.md does not quote the banner $banner" >&2; exit 1; }

# A shown session ("$ command" lines, each followed by what it prints) is run
# again in a scratch directory and must print the same, CR dropped.
replay() {
    local name=$1 session=$2 expected=$scratch/expected actual=$scratch/actual line
    [ -s "$session" ] || { echo "$name: no example session found" >&2; exit 1; }
    : >"$expected"
    : >"$actual"
    while IFS= read -r line; do
        if [[ $line == '$ '* ]]; then
            printf '%s\n' "$line" | tee -a "$expected" >>"$actual"
            (cd "$scratch" && PATH="$(dirname "$bin"):$PATH" bash -c "${line#\$ }" 2>&1) | tr -d '\r' >>"$actual"
        else
            printf '%s\n' "$line" >>"$expected"
        fi
    done <"$session"
    diff -u --label "$name" --label "as the program runs it" "$expected" "$actual" ||
        { echo "$name: the example session is out of date" >&2; exit 1; }
}

# The sessions in the page's EXAMPLES, as rendered, one after the other in one
# directory, and the one in the README's Example.
MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx |
    awk '/^[A-Z]/ { on = ($0 == "EXAMPLES") }
         on && !inside && /^ +\$ / { inside = 1; indent = match($0, /[^ ]/) - 1 }
         inside && /^$/ { inside = 0 } inside { print substr($0, indent + 1) }' >"$scratch/page-session"
replay "$page EXAMPLES" "$scratch/page-session"
awk '/^### Example/ { on = 1; next } on && /^#/ { exit }
     on && /^    \$ / { inside = 1 } inside && !/^    / { exit } inside { print substr($0, 5) }' \
    README.md >"$scratch/readme-session"
replay "README.md Example" "$scratch/readme-session"

echo "man page: clean; its $(wc -l <"$scratch/documented") messages, its exit statuses and its $(grep -c '^\$ ' "$scratch/page-session") example commands match the program"
