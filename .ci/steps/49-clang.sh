#!/usr/bin/env bash
# CI: a fresh checkout configures, builds, tests and packs the package preset with clang, as a distribution that builds with clang would.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:49-clang

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
git clone -q --no-local . "$scratch/quillorn"
cd "$scratch/quillorn"
CC=clang CXX=clang++ cmake --workflow --preset package
grep -q '^CMAKE_CXX_COMPILER:FILEPATH=.*clang++$' build/package/CMakeCache.txt ||
    { echo "clang: the package build did not use clang" >&2; exit 1; }
