#!/usr/bin/env bash
# CI: the large stream checks: 1 GiB of separators through a pipe, and an endless input of letters.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev time

build=build/streams
cmake --preset debug -B "$build" >/dev/null
cmake --build "$build"
program=$build/quillorn

# The test feeds the pipe itself and reads the program's VmHWM while it runs.
QUILLORN_STREAM_BYTES=$((1 << 30)) "$build/tests/quillorn_tests" \
    --gtest_filter='StreamSize.LongRunOfSeparatorsThroughAPipeCompletesInFlatMemory'

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The same from the shell, with the peak memory as the system counts it.
peak() { # BYTES: peak resident KiB of a run over that many NUL bytes on a pipe
    head -c "$1" /dev/zero | /usr/bin/time -f %M -o "$work/peak" "$program" -q >"$work/out"
    [ ! -s "$work/out" ] || { echo "output from separators only"; exit 1; }
    cat "$work/peak"
}
# The figure varies by some 150 KiB from run to run whatever the input, so the
# small run's is the highest of three.
small=0
for _ in 1 2 3; do
    kib=$(peak $((1 << 20)))
    [ "$kib" -le "$small" ] || small=$kib
done
large=$(peak $((1 << 30)))
echo "peak memory: $small KiB at most for 1 MiB of separators, $large KiB for 1 GiB"
[ "$large" -le $((small + 256)) ] || { echo "memory grew with the input"; exit 1; }

# An endless input must end at the word limit, not run for ever.
set +e
tr "\0" a </dev/zero | "$program" >"$work/out" 2>"$work/err"
status=${PIPESTATUS[1]}
set -e
printf 'Reading\r\ntoo many words\r\n' >"$work/expected"
if [ "$status" -ne 1 ] || [ -s "$work/out" ] || ! cmp -s "$work/err" "$work/expected"; then
    echo "endless letters: status $status, standard error:"
    od -c "$work/err" | head
    exit 1
fi
echo "endless letters: too many words, status 1"
