#!/usr/bin/env bash
# CI: the examples of the Windows manual, run under wine's cmd with the built quillorn.exe: its prompt sessions show what they say, its batch files keep a complete list and only that.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:62-windows-examples
unset DISPLAY WAYLAND_DISPLAY
export MAN_DISABLE_SECCOMP=1

page=doc/windows/quillorn.1
cmake --workflow --preset mingw >/dev/null
scratch=$(mktemp -d)
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)
export WINEPREFIX=$scratch/wine WINEDEBUG=-all LC_ALL=C.UTF-8
# One server for every run, as the tests have it (cmake/wine-server.sh says why).
sh cmake/wine-server.sh "$wineserver" setarch "$wine" start "$WINEPREFIX" >/dev/null
trap 'sh cmake/wine-server.sh "$wineserver" setarch "$wine" stop "$WINEPREFIX" || true; rm -rf "$scratch"' EXIT

fail() {
    echo "windows examples: $*" >&2
    exit 1
}

# The examples of the page as a reader sees them, each indented block of its
# sections on the prompt and batch files with its indent taken off: the prompt sessions one after the other into session, the
# batch files into example-1, example-2, ...
mkdir "$scratch/examples"
MANWIDTH=200 man -l "$page" 2>/dev/null | col -bx |
    awk -v dir="$scratch/examples" '
        /^[A-Z]/ { on = ($0 == "THE COMMAND PROMPT" || $0 == "BATCH FILES") }
        on && !inside && /^              [^ ]/ {
            inside = 1
            target = dir "/" ($1 == "C:\\texts>" ? "session" : "example-" ++n)
        }
        inside && /^$/ { inside = 0 }
        inside { print substr($0, 15) > target }'
[ -s "$scratch/examples/session" ] || fail "$page: no prompt session"
[ -f "$scratch/examples/example-2" ] || fail "$page: no two batch files"

# Runs a batch file of the lines in $1, echo off, in a fresh folder with quillorn.exe
# and the texts named after it; prints what it wrote to the screen.
run_batch() {
    local example=$1 folder=$scratch/run
    shift
    rm -rf "$folder"
    mkdir "$folder"
    cp build/mingw/quillorn.exe "$folder/"
    for text in "$@"; do cp "$scratch/$text" "$folder/"; done
    sed 's/$/\r/' "$example" >"$folder/example.bat"
    (cd "$folder" && setarch -R "$wine" cmd /q /c example.bat </dev/null 2>&1) | tr -d '\r' || true
}

# The sessions, in one folder with quillorn.exe: each command after the prompt
# "C:\texts>" run by cmd, and what it shows held to the lines after it.
session=$scratch/session-folder
mkdir "$session"
cp build/mingw/quillorn.exe "$session/"
: >"$scratch/shown"
while IFS= read -r line; do
    [[ $line == 'C:\texts> '* ]] || continue
    printf '%s\n' "$line" >>"$scratch/shown"
    printf '%s\r\n' "${line#'C:\texts> '}" >"$session/command.bat"
    (cd "$session" && setarch -R "$wine" cmd /q /c command.bat </dev/null 2>&1) | tr -d '\r' >>"$scratch/shown" || true
done <"$scratch/examples/session"
diff -u --label "the page's sessions" --label "as cmd runs them" "$scratch/examples/session" "$scratch/shown" ||
    fail "the prompt sessions of $page are out of date"

# Texts: one whose run is complete, and one with more words than a run takes.
printf 'The cat saw the dog\r\n' >"$scratch/chapter.txt"
cp "$scratch/chapter.txt" "$scratch/short.txt"
awk 'BEGIN { for (i = 0; i < 5000; i++) print "word" }' >"$scratch/long.txt"
printf 'cat\r\ndog\r\nsaw\r\nThe\r\n' >"$scratch/expected"
# Which form of "The"/"the" is written is the sort's; the list's lines are compared ignoring case.
same_list() { cmp -s <(tr 'A-Z' 'a-z' <"$1") <(tr 'A-Z' 'a-z' <"$scratch/expected"); }

# The one-line example keeps the list of a text whose run is complete...
run_batch "$scratch/examples/example-1" chapter.txt >"$scratch/screen"
same_list "$scratch/run/chapter.lst" || fail "batch file 1 did not leave chapter.lst with the list"
# ...and throws it away when the text is missing.
screen=$(run_batch "$scratch/examples/example-1")
[ ! -e "$scratch/run/chapter.lst" ] || fail "batch file 1 left chapter.lst after a failed run"
[ "$screen" = "chapter.txt: can't open file" ] || fail "batch file 1 showed '$screen'"

# The batch file keeps the lists of complete runs only.
screen=$(run_batch "$scratch/examples/example-2" short.txt long.txt)
(cd "$scratch/run" && ls -1 ./*.lst) >"$scratch/lists"
[ "$(cat "$scratch/lists")" = "./short.lst" ] || fail "batch file 2 left $(tr '\n' ' ' <"$scratch/lists")"
same_list "$scratch/run/short.lst" || fail "batch file 2 did not leave short.lst with the list"
[ "$screen" = $'\ntoo many words' ] || fail "batch file 2 showed '$screen'"

echo "windows examples: the $(grep -c '^C:.texts> ' "$scratch/examples/session") commands of the sessions of $page and its $(ls "$scratch/examples" | grep -c example-) batch files run as it says under wine's cmd"
