#!/usr/bin/env bash
# CI: the whole test suite with every program it starts run under valgrind memcheck: no invalid access, nothing lost.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev valgrind

# The valgrind preset puts memcheck in front of the program and the fault
# harness in every test; a report reaches the program's standard error and
# makes its status 99, so the test that ran it fails with the report in its
# output. Every test runs so, none is left out: the cases of a closed standard
# output or input, a full device, a terminal, a FIFO and a pipe's size behave
# the same under memcheck, whose own descriptors lie above any the program
# uses. Only the tests' own calls of the engine, in the test process, run
# without it: the sanitizers of .ci/steps/40-asan.sh watch those.
cmake --workflow --preset valgrind
