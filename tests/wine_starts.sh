#!/usr/bin/env bash
# Starts quillorn.exe under wine many times, with and without setarch -R, and counts the starts that failed in wine.
#
# usage: tests/wine_starts.sh [STARTS]     (STARTS defaults to 8400, in 12 loops side by side)
#
# First it shows where the loader's heap starts, then it counts failed starts.
# Each start reads the sample text; any standard error or exit status other
# than the program's own is a start that wine gave up, and wine's messages
# (its err channel is on here) are counted by kind. The programs must be built
# (cmake --workflow --preset mingw, and mingw-test configured); the script
# starts and stops the tests' wine server, so don't run the suite meanwhile.
set -euo pipefail
cd "$(dirname "$0")/.."

starts=${1:-8400}
loops=12
per_loop=$(((starts + loops - 1) / loops))
prefix=$PWD/build/mingw-test/wine
# The wine server command as the Windows build found it: sh, the script, wineserver, setarch, wine.
IFS=';' read -r -a server < <(sed -n 's/^set(QUILLORN_TEST_EMULATOR_SERVER "\(.*\)")$/\1/p' build/mingw/programs-under-test.cmake)
[ ${#server[@]} -eq 5 ] || { echo "build/mingw has no wine to run its programs" >&2; exit 1; }
setarch=${server[3]}
wine=${server[4]}
scratch=$(mktemp -d)
trap '"${server[@]}" stop "$prefix" >/dev/null 2>&1 || true; rm -rf "$scratch"' EXIT
"${server[@]}" start "$prefix" >/dev/null

run() { # LAUNCHER... : runs the loops, prints the count of failed starts and wine's messages
    env WINEPREFIX="$prefix" WINEDEBUG=-all "$@" "$wine" build/mingw/quillorn.exe sample/harbour.txt \
        >/dev/null 2>"$scratch/expected"
    for ((l = 0; l < loops; ++l)); do
        for ((i = 0; i < per_loop; ++i)); do
            env WINEPREFIX="$prefix" WINEDEBUG=fixme-all "$@" "$wine" build/mingw/quillorn.exe \
                sample/harbour.txt >/dev/null 2>"$scratch/err$l" && status=0 || status=$?
            if [ "$status" -ne 0 ] || ! cmp -s "$scratch/err$l" "$scratch/expected"; then
                echo "status $status: $(head -c 120 "$scratch/err$l" | tr '\r\n' '  ')"
            fi
        done &
    done >"$scratch/failed"
    wait
    echo "$(wc -l <"$scratch/failed") of $((loops * per_loop)) starts failed"
    sort "$scratch/failed" | uniq -c
}

heaps() { # LAUNCHER... : where the loader's heap starts in 100 starts, as wine maps its shared user data at 0x7ffe0000
    mkfifo "$scratch/input"
    for ((i = 0; i < 100; ++i)); do
        env WINEPREFIX="$prefix" WINEDEBUG=-all "$@" "$wine" build/mingw/quillorn.exe <"$scratch/input" >/dev/null 2>&1 &
        exec 3>"$scratch/input"
        # The program waits for its input once its own image is mapped; a start that wine gives up ends first.
        until grep -q 'quillorn.exe' "/proc/$!/maps" 2>/dev/null || ! kill -0 $! 2>/dev/null; do sleep 0.01; done
        sed -n 's/-.*\[heap\]$//p' "/proc/$!/maps"
        exec 3>&-
        wait
    done | sort | uniq -c | awk '{ n++; if (n == 1) low = $2; high = $2 } END {
        printf "heap start in 100 starts: %d different, lowest %s, highest %s\n", n, low, high }'
    rm "$scratch/input"
}

echo "randomised address space:"
heaps
run
echo "setarch -R:"
heaps "$setarch" -R
run "$setarch" -R
