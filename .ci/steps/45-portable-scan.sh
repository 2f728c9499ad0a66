#!/usr/bin/env bash
# CI: the whole test suite once more with the portable letter scan, as processors without SSE2 run it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev binutils

# The option must really choose the other blocks, or this step tests nothing
# new: the scans of the debug build gather their masks with SSE2's pmovmskb,
# and those of this build with none.
scan=CMakeFiles/quillorn_core.dir/src/platform/scan.cpp.o
sse2_masks() {
    cmake --preset "$1" >/dev/null
    cmake --build "build/$1" --target "$scan" >/dev/null
    objdump -d "build/$1/$scan" | grep -c pmovmskb || true
}
if [ "$(sse2_masks debug)" -eq 0 ] || [ "$(sse2_masks portable-scan)" -ne 0 ]; then
    echo "QUILLORN_PORTABLE_SCAN did not choose block_portable.h"
    exit 1
fi
cmake --workflow --preset portable-scan
