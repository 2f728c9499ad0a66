#!/usr/bin/env bash
# CI: the release program, linked statically against musl: no more than 64 KiB, nothing of glibc in it, and the whole test suite run against it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev musl-tools binutils

fail() {
    echo "musl: $*" >&2
    exit 1
}

cmake --workflow --preset release
program=build/release/quillorn

# Static, with no loader to ask for; and no symbol version of glibc's, which
# a part of it linked in would bring along.
segments=$(readelf -lW "$program")
sections=$(readelf -SW "$program")
[[ $segments == *LOAD* && $segments != *INTERP* ]] || fail "$program asks for a dynamic loader"
[[ $sections == *.text* && $sections != *.gnu.version* ]] || fail "$program has symbol versions"
! grep -a -q 'GLIBC_' "$program" || fail "$program names a symbol version of glibc"
size=$(stat -c %s "$program")
[ "$size" -le 65536 ] || fail "$program is $size bytes, more than 64 KiB"
echo "musl: $program is static, $size bytes, with nothing of glibc"

# The tests are built against glibc and run the release build's programs: the
# program and its fault harness, both linked against musl.
cmake --workflow --preset musl-test

# The tests labelled slow against it: 1 GiB of separators through a pipe, in
# flat memory, as .ci/steps/44-streams.sh holds the debug build to.
ctest --preset musl-slow
