#!/usr/bin/env bash
# CI: builds the release program against glibc, statically linked, and the micro-benchmarks, and runs each benchmark once, untimed.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:30-bench-build

cmake --preset bench
cmake --build --preset bench

# Each benchmark runs for the shortest time there is: this proves that it runs, not how fast.
build/bench/bench/quillorn_bench --benchmark_min_time=0.000001 --benchmark_repetitions=1 >/dev/null
echo "bench: built and ran every micro-benchmark once"
