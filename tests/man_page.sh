#!/usr/bin/env bash
# The manual pages held to the program: they lint and render clean, list exactly the messages it writes, and their sessions run as shown.
# man_page.sh lint|messages|sessions PAGE PROGRAM FAULTS_PROGRAM README
set -euo pipefail

check=$1 page=$2 bin=$3 faults=$4 readme=$5
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# man-db's sandbox can't start inside some containers; the page is our own file.
export MAN_DISABLE_SECCOMP=1 LC_ALL=C.UTF-8

fail() {
    echo "$page: $*" >&2
    exit 1
}

# Style remarks are shown but allowed; a warning or worse, from mandoc or from
# man-db's rendering as a reader sees it, fails.
lint() {
    mandoc -T lint -W style "$page" || true
    local report
    if ! report=$(mandoc -T lint -W warning "$page" 2>&1) || [ -n "$report" ]; then
        fail "mandoc finds fault with it: $report"
    fi
    if ! report=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || [ -n "$report" ]; then
        fail "man -l does not render it clean: $report"
    fi
}

# Runs a command line that must fail with status 1 and prints its standard error.
refused() {
    local status=0
    bash -c "$1" 2>"$scratch/err" || status=$?
    [ "$status" -eq 1 ] || fail "'$1' ended with status $status, not 1"
    cat "$scratch/err"
}

# Every message, made to happen, against the page's DIAGNOSTICS; then the two
# statuses a signal gives and the version in the page's header.
messages() {
    awk 'BEGIN { for (i = 0; i < 5000; i++) print "word" }' >"$scratch/5000-words"
    printf 'The cat saw the dog\n' >"$scratch/text"
    {
        refused "'$bin' a b c"
        refused "'$bin' -x"
        refused "cd '$scratch' && '$bin' name"
        refused "QUILLORN_FAIL_MEMORY_FROM=1 '$faults' -q '$scratch/text'"
        refused "'$bin' -q '$scratch/5000-words'"
        refused "'$bin' -q /proc/self/mem"
        refused "'$bin' -q '$scratch/text' >/dev/full"
    } | tr -d '\r' | sed '/^$/d' | LC_ALL=C sort -u >"$scratch/written"

    # The page's list: the tag lines of its DIAGNOSTICS section, rendered as a reader sees them.
    awk '/^\.SH/ { in_section = ($2 == "DIAGNOSTICS") }
         in_section && previous ~ /^\.T[PQ]$/ { print }
         { previous = $0 }' "$page" >"$scratch/tags"
    { printf '.TH X 1\n.SH D\n.nf\n'; cat "$scratch/tags"; } |
        mandoc -T ascii | col -bx | sed -n 's/^       \([^ ]\)/\1/p' | LC_ALL=C sort -u >"$scratch/documented"
    diff -u --label written-by-the-program --label listed-in-the-page "$scratch/written" "$scratch/documented" ||
        fail "its DIAGNOSTICS differ from what the program writes"

    # A line feed in a name reaches standard error as CR LF, like every other.
    printf 'a\r\nb: can\047t open file\r\n' >"$scratch/expected"
    refused "cd '$scratch' && '$bin' \$'a\\nb'" >"$scratch/actual"
    cmp -s "$scratch/expected" "$scratch/actual" || fail "a name with a line feed is written as $(od -c "$scratch/actual")"

    # The version the banner prints is the one the page's header and the README give.
    local banner version
    banner=$(grep '^QUILLORN v' "$scratch/written")
    version=${banner#QUILLORN v}
    grep -q "^\.TH QUILLORN 1 [^ ]* \"quillorn $version\"" "$page" || fail "the .TH line does not give version $version"
    grep -qF "\`$banner\`" "$readme" || fail "$readme does not quote the banner $banner"
}

# The statuses the page gives for the two signals, each leaving nothing of
# the buffered progress line: a pipe whose read end is closed before the
# program starts, so that no write can succeed, and a file-size limit of 0 on
# the list, standard error a pipe that the limit does not bound.
signals() {
    grep -q '^\.B 141$' "$page" && grep -q '^\.B 153$' "$page" || fail "its EXIT STATUS does not give 141 and 153"
    printf 'The cat saw the dog\n' >"$scratch/text"
    local status
    status=$(python3 -c 'import os, signal, sys
signal.signal(signal.SIGPIPE, signal.SIG_DFL)  # python ignores it, and exec would hand that on
r, w = os.pipe()
os.close(r)
os.dup2(w, 1)
os.execvp("bash", ["bash", "-c", sys.argv[1]])' "'$bin' '$scratch/text' 2>'$scratch/err'; echo \$? >&2" 2>&1)
    [ "$status" = 141 ] && [ ! -s "$scratch/err" ] ||
        fail "a closed pipe gives status $status and '$(cat "$scratch/err")', not 141 and nothing"
    local err
    status=0
    err=$(ulimit -f 0 && exec "$bin" "$scratch/text" 2>&1 >"$scratch/list") || status=$?
    [ "$status" = 153 ] && [ -z "$err" ] && [ ! -s "$scratch/list" ] ||
        fail "a file-size limit of 0 gives status $status and '$err', not 153 and nothing"
}

# Runs again the session in $1 ("$ command" lines, each followed by what it
# prints) in one directory, each command on a terminal as a reader types it,
# and fails unless it shows the same, CR dropped; $2 names it.
replay() {
    local session=$1 name=$2 line
    [ -s "$session" ] || fail "no example session found in $name"
    rm -rf "$scratch/run"
    mkdir "$scratch/run"
    : >"$scratch/expected"
    : >"$scratch/actual"
    while IFS= read -r line; do
        if [[ $line == '$ '* ]]; then
            printf '%s\n' "$line" | tee -a "$scratch/expected" >>"$scratch/actual"
            (cd "$scratch/run" && PATH="$(dirname "$bin"):$PATH" SHELL=/bin/bash \
                script -qec "bash -c $(printf '%q' "${line#\$ }")" /dev/null </dev/null) |
                tr -d '\r' >>"$scratch/actual" || true
        else
            printf '%s\n' "$line" >>"$scratch/expected"
        fi
    done <"$session"
    diff -u --label "$name" --label "as the program runs it" "$scratch/expected" "$scratch/actual" ||
        fail "the example sessions of $name are out of date"
}

# Every session of the page as rendered, in the order of the page, then every
# console block of the README.
sessions() {
    MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx |
        awk '!inside && /^ +\$ / { inside = 1; indent = match($0, /[^ ]/) - 1 }
             inside && /^$/ { inside = 0 } inside { print substr($0, indent + 1) }' >"$scratch/page-session"
    replay "$scratch/page-session" "$page"
    awk '/^```console$/ { inside = 1; next } inside && /^```$/ { inside = 0 } inside { print }' \
        "$readme" >"$scratch/readme-session"
    replay "$scratch/readme-session" "$readme"
}

case $check in
lint | messages | signals | sessions) "$check" ;;
*) fail "no check named $check" ;;
esac
