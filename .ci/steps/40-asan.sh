#!/usr/bin/env bash
# CI: the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# g++ brings the sanitizer runtimes along; nothing else is needed.
need step:40-asan

# The test preset turns leak detection off: the heap never gives a block back,
# so every word and stream buffer a test allocates would be reported. Whether
# the program loses memory is checked by the valgrind step instead.
cmake --workflow --preset asan

# The fault tests once more in one process, which prints how many faults of
# each kind were injected and how many runs passed a partial list for a whole one.
ASAN_OPTIONS=detect_leaks=0 build/asan/tests/quillorn_tests --gtest_brief=1 \
    --gtest_filter='Runs/HeapSweep.*:HeapFault.*:ReadFault.*:WriteFault.*'
