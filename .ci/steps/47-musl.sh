#!/usr/bin/env bash
# CI: the release program, linked statically against musl: no more than 64 KiB, nothing of glibc in it, no fault seam, and the whole test suite run against it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:47-musl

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

# The fault seams are linked into the harnesses alone: no function or variable
# of tests/support/faults.cpp, as the fault harness built beside the program
# has them, is in the program, nor any of the seams' state left behind in it.
# names FILE: the names of the functions and variables that nm lists in FILE.
names() {
    nm -C --defined-only "$1" |
        awk '{ $1 = $2 = ""; sub(/^ +/, ""); sub(/^\(anonymous namespace\)::/, ""); sub(/\(.*/, ""); print }' | sort -u
}
seams=$(names build/release/tests/CMakeFiles/quillorn_faults.dir/support/faults.cpp.o)
grep -q '^__wrap_heap_alloc$' <<<"$seams" || fail "the fault seams' object names no __wrap_heap_alloc"
carried=$(comm -12 <(echo "$seams") <(names "$program") | tr '\n' ' ')
[ -z "$carried" ] || fail "$program carries the fault seams' $carried"
echo "musl: none of the $(wc -l <<<"$seams") names of the fault seams is in $program"

# The tests are built against glibc and run the release build's programs: the
# program and its fault harness, both linked against musl.
cmake --workflow --preset musl-test

# The tests labelled slow against it: 1 GiB of separators through a pipe, in
# flat memory, as .ci/steps/44-streams.sh holds the debug build to.
ctest --preset musl-slow
