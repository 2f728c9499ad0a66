#!/usr/bin/env bash
# CI: the built program under valgrind memcheck over the command-line cases: no invalid access, nothing lost.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ valgrind python3

build=build/valgrind
cmake --preset debug -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quillorn
program=$build/quillorn

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf 'The cat saw the Cat; the dog saw nothing.\n' >"$work/text"
: >"$work/empty"
printf '123 ,.;\r\n\t\x1a\x00\x80\xff' >"$work/separators"
printf '\xe9t\xe9 caf\xe9\x00na\xefve' >"$work/high-bytes"
python3 -c "import sys; sys.stdout.write(' '.join('w' + chr(97 + i % 26) * (1 + i % 31) for i in range($((4999)))))" >"$work/4999-words"
python3 -c "import sys; sys.stdout.write(' '.join('w' + chr(97 + i % 26) * (1 + i % 31) for i in range($((5000)))))" >"$work/5000-words"
python3 -c "import sys; sys.stdout.write(' '.join('Ab' * n for n in range(1, 70)))" >"$work/long-runs"
mkdir "$work/directory"

# Valgrind reports on descriptor 9, so that a closed standard output stays closed
# for the program. Leaks of the kind "definitely lost" count as errors; blocks still reachable at
# exit are the word blocks and stream buffers, which the program never frees.
memcheck=(valgrind -q --error-exitcode=99 --leak-check=full --show-leak-kinds=definite
          --errors-for-leak-kinds=definite --track-origins=yes)

failures=0
runs=0
# check NAME EXPECTED-STATUS STDIN STDOUT ARGS...
check() {
    local name=$1 expected=$2 input=$3 output=$4
    shift 4
    local status=0
    if [ "$output" = closed ]; then
        "${memcheck[@]}" --log-fd=9 "$program" "$@" <"$input" >&- 2>"$work/err" 9>"$work/log" || status=$?
    else
        "${memcheck[@]}" --log-fd=9 "$program" "$@" <"$input" >"$output" 2>"$work/err" 9>"$work/log" || status=$?
    fi
    runs=$((runs + 1))
    if [ "$status" -ne "$expected" ] || [ -s "$work/log" ]; then
        echo "FAIL $name: status $status, expected $expected"
        cat "$work/log"
        failures=$((failures + 1))
    fi
}

out=$work/out
check "standard input" 0 "$work/text" "$out"
check "file operand" 0 /dev/null "$out" "$work/text"
check "quiet" 0 "$work/text" "$out" -q
check "quiet spelled -Q" 0 "$work/text" "$out" -Q
check "quiet spelled -quiet" 0 "$work/text" "$out" -quiet
check "quiet twice" 0 "$work/text" "$out" -q -Q
check "quiet then file" 0 /dev/null "$out" -q "$work/text"
check "file then quiet" 0 /dev/null "$out" "$work/text" -q
check "file then unknown option" 0 /dev/null "$out" "$work/text" -x
check "two files" 0 /dev/null "$out" "$work/text" "$work/missing"
check "lone hyphen" 1 "$work/text" "$out" -
check "two hyphens" 1 "$work/text" "$out" --
check "unknown option before a file" 1 /dev/null "$out" -x "$work/text"
check "three arguments" 1 /dev/null "$out" -x "$work/text" "$work/text"
check "missing file" 1 /dev/null "$out" "$work/missing"
check "missing file quietly" 1 /dev/null "$out" -q "$work/missing"
check "directory" 1 /dev/null "$out" "$work/directory"
check "empty input" 0 "$work/empty" "$out"
check "separators only" 0 "$work/separators" "$out"
check "bytes from 0x80 up" 0 "$work/high-bytes" "$out"
check "long runs of letters" 0 "$work/long-runs" "$out"
check "4,999 words" 0 "$work/4999-words" "$out"
check "5,000 words" 1 "$work/5000-words" "$out"
check "5,000 words quietly" 1 "$work/5000-words" "$out" -q
check "full output device" 1 "$work/text" /dev/full
check "closed standard output" 1 "$work/text" closed
check "closed standard output and a file" 1 /dev/null closed "$work/text"

status=0
cat "$work/text" | "${memcheck[@]}" --log-fd=9 "$program" >"$out" 2>"$work/err" 9>"$work/log" || status=$?
runs=$((runs + 1))
if [ "$status" -ne 0 ] || [ -s "$work/log" ]; then
    echo "FAIL piped input: status $status"
    cat "$work/log"
    failures=$((failures + 1))
fi

echo "valgrind memcheck: $runs runs, $failures failed"
[ "$failures" -eq 0 ]
