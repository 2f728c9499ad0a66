#!/usr/bin/env bash
# CI: the whole test suite once more with the portable letter scan, as processors without SSE2 run it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:45-portable-scan

cmake --preset portable-scan >/dev/null
# The option must really choose the other blocks, or this step tests nothing new.
if grep -q 'QUILLORN_SSE2_BLOCKS' build/portable-scan/build.ninja; then
    echo "QUILLORN_PORTABLE_SCAN did not choose block_portable.h"
    exit 1
fi
cmake --workflow --preset portable-scan
