#!/usr/bin/env bash
# CI: the whole test suite once more with the portable letter scan, as processors without SSE2 run it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev

cmake --preset portable-scan >/dev/null
# The option must really choose the other file, or this step tests nothing new.
grep -q 'scan_portable\.cpp' build/portable-scan/build.ninja || { echo "QUILLORN_PORTABLE_SCAN did not choose scan_portable.cpp"; exit 1; }
cmake --workflow --preset portable-scan
