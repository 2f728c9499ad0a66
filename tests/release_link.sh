#!/usr/bin/env bash
# A test: the release program is linked statically against musl: no loader, nothing of glibc, no C++ streams, at most 64 KiB, none of the fault seams.
#   tests/release_link.sh PROGRAM SEAMS_OBJECT NM READELF
# SEAMS_OBJECT is tests/support/faults.cpp compiled, whose names the program must not carry.
set -euo pipefail
program=$1 seams_object=$2 nm=$3 readelf=$4

fail() {
    echo "release link: $*" >&2
    exit 1
}

# Static, with no loader to ask for; and no symbol version of glibc's, which
# a part of it linked in would bring along.
segments=$("$readelf" -lW "$program")
sections=$("$readelf" -SW "$program")
[[ $segments == *LOAD* && $segments != *INTERP* ]] || fail "$program asks for a dynamic loader"
[[ $sections == *.text* && $sections != *.gnu.version* ]] || fail "$program has symbol versions"
! grep -a -q 'GLIBC_' "$program" || fail "$program names a symbol version of glibc"
size=$(stat -c %s "$program")
[ "$size" -le 65536 ] || fail "$program is $size bytes, more than 64 KiB"
# The C++ streams would bring their static initialisation and locale machinery.
! "$nm" -C "$program" | grep -q 'std::ios_base::Init' || fail "$program pulls in the C++ streams"

# The fault seams are linked into the harnesses alone: no function or variable
# of tests/support/faults.cpp is in the program, nor any of the seams' state left behind in it.
# names FILE: the names of the functions and variables that nm lists in FILE.
names() {
    "$nm" -C --defined-only "$1" |
        awk '{ $1 = $2 = ""; sub(/^ +/, ""); sub(/^\(anonymous namespace\)::/, ""); sub(/\(.*/, ""); print }' | sort -u
}
seams=$(names "$seams_object")
grep -q '^__wrap_memory_block$' <<<"$seams" || fail "the fault seams' object names no __wrap_memory_block"
carried=$(comm -12 <(echo "$seams") <(names "$program") | tr '\n' ' ')
[ -z "$carried" ] || fail "$program carries the fault seams' $carried"
echo "release link: $program is static, $size bytes, with nothing of glibc, no streams and none of the $(wc -l <<<"$seams") names of the fault seams"
