#!/usr/bin/env bash
# CI: the whole test suite built with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# g++ brings the sanitizer runtimes along; nothing else is needed.
need cmake ninja-build g++ libgtest-dev

# The test preset turns leak detection off: the heap never gives a block back,
# so every word and stream buffer a test allocates would be reported. Whether
# the program loses memory is checked by the valgrind step instead.
cmake --workflow --preset asan
