#!/usr/bin/env bash
# CI: every workflow of CMakePresets.json that CI runs as it is, one after the other: each configures, builds and runs its tests.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:40-workflows

# The tests run wine in a prefix of their build's own (build/mingw-test/wine),
# made ready and served by one wine server for the whole run; no display here.
unset DISPLAY WAYLAND_DISPLAY

# release and mingw make the programs that musl-test and mingw-test run the
# suite against, and the later steps use. asan runs the suite under the
# sanitizers (its test preset turns leak detection off: the heap never gives a
# block back; whether the program loses memory is valgrind's to say), valgrind
# with every program the tests start under memcheck, slow the tests labelled
# slow (1 GiB of separators through a pipe, in flat memory), portable-scan the
# suite with the letter scan that processors without SSE2 run. The cross
# test workflows build the program for s390x (big-endian), aarch64, armhf
# and i686, and run the suite against it under qemu-user, with the unit tests
# of what depends on the processor built for it; release-aarch64 makes the
# program for 64-bit ARM users, and test-release-aarch64 runs the suite
# against it.
workflows=(release mingw asan valgrind slow portable-scan musl-test musl-slow mingw-test
    test-s390x test-aarch64 test-armhf test-i686 release-aarch64 test-release-aarch64)
for workflow in "${workflows[@]}"; do
    echo "== workflow $workflow"
    start=$SECONDS
    cmake --workflow --preset "$workflow"
    echo "== workflow $workflow: $((SECONDS - start)) s"
done
