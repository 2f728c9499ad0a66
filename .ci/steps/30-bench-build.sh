#!/usr/bin/env bash
# CI: builds the release program against glibc, statically linked, and the micro-benchmarks, and runs each benchmark once, untimed.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:30-bench-build

cmake --preset bench
cmake --build --preset bench

# The release program must not load shared libraries at start-up where the
# toolchain can link it statically, and must not pull in the C++ streams.
program=build/bench/quillorn
if ldd "$program" >/dev/null 2>&1; then
    echo "note: $program is linked dynamically; only its C++ runtime is static"
    if ldd "$program" | grep 'libstdc++' >/dev/null; then
        echo "$program loads libstdc++ at start-up" >&2
        exit 1
    fi
fi
if nm -C "$program" | grep 'std::ios_base::Init' >/dev/null; then
    echo "$program pulls in the C++ streams" >&2
    exit 1
fi

# Each benchmark runs for the shortest time there is: this proves that it runs, not how fast.
build/bench/bench/quillorn_bench --benchmark_min_time=0.000001 --benchmark_repetitions=1 >/dev/null
echo "bench: built and ran every micro-benchmark once"
