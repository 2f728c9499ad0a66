#!/usr/bin/env bash
# Runs the Windows test suite under wine N times in a row while every other core spins, and stops at the first red run.
#
# usage: tests/wine_under_load.sh [N]      (N defaults to 20)
#
# A suite that passes on an idle machine can still fail now and then when the
# machine is busy, which is how CI and most developers run it. Each run here is
# the whole mingw-test workflow, its wine server fixture included, with one
# CPU burner for every core but one. The burners stop however the script ends.
# On a machine shared with others' timing runs, hold its lock around this.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
case $runs in
'' | *[!0-9]* | 0)
    echo "usage: tests/wine_under_load.sh [N]" >&2
    exit 2
    ;;
esac

# The programs under test are built before the load starts: the runs test, they don't compile.
cmake --workflow --preset mingw >/dev/null
cmake --preset mingw-test >/dev/null
cmake --build --preset mingw-test >/dev/null

burners=()
stop_burners() {
    [ ${#burners[@]} -eq 0 ] || kill "${burners[@]}" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap stop_burners EXIT
trap 'exit 130' INT TERM

cores=$(nproc)
for ((i = 1; i < cores; ++i)); do
    sh -c 'while :; do :; done' &
    burners+=($!)
done
echo "${#burners[@]} CPU burners on $cores cores; $runs runs of the mingw-test workflow"

log=build/mingw-test/wine-under-load.log
for ((run = 1; run <= runs; ++run)); do
    started=$(date +%s)
    if ! cmake --workflow --preset mingw-test >"$log" 2>&1; then
        cat "$log"
        echo "run $run of $runs: red (log in $log)" >&2
        exit 1
    fi
    echo "run $run of $runs: green ($(grep -o '[0-9]* tests failed out of [0-9]*' "$log"), $(($(date +%s) - started)) s)"
done
echo "all $runs runs green"
