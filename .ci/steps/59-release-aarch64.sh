#!/usr/bin/env bash
# CI: the aarch64 release program, linked statically against musl: no more than 64 KiB, nothing of glibc in it, and the bytes of this commit's x86-64 release on 5,000 generated inputs, under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:59-release-aarch64

fail() {
    echo "release-aarch64: $*" >&2
    exit 1
}

# Both built, and the suite run against each, by .ci/steps/40-workflows.sh.
built release >/dev/null
built release-aarch64 >/dev/null
program=build/release-aarch64/quillorn

segments=$(readelf -hlW "$program")
[[ $segments == *AArch64* ]] || fail "$program is not an aarch64 program"
[[ $segments == *LOAD* && $segments != *INTERP* ]] || fail "$program asks for a dynamic loader"
! grep -a -q 'GLIBC_' "$program" || fail "$program names a symbol version of glibc"
size=$(stat -c %s "$program")
[ "$size" -le 65536 ] || fail "$program is $size bytes, more than 64 KiB"
echo "release-aarch64: $program is static, $size bytes, with nothing of glibc"

tests/differential/run.py --program "$program" --qemu qemu-aarch64-static --baseline-program build/release/quillorn --count 5000
