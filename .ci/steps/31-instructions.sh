#!/usr/bin/env bash
# CI: builds the release program and fails when a run of (a) or (b) takes more than 10 % over its recorded instructions.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ musl-tools valgrind mawk

# The release build alone; the tests have their own build.
build=build/instructions
cmake --preset release -B "$build" -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target quillorn
bench/instructions.sh "$build/quillorn"
