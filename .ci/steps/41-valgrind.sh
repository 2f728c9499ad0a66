#!/usr/bin/env bash
# CI: the whole test suite with every program it starts run under valgrind memcheck: no invalid access, nothing lost.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:41-valgrind

# The valgrind preset puts memcheck in front of the program and the fault
# harness in every test; a report reaches the program's standard error and
# makes its status 99, so the test that ran it fails with the report in its
# output. Every test runs so, none is left out: the cases of a closed standard
# output or input, a full device, a terminal, a FIFO and a pipe's size behave
# the same under memcheck, whose own descriptors lie above any the program
# uses. Only the tests' own calls of the engine, in the test process, run
# without it: the sanitizers of .ci/steps/40-asan.sh watch those.
cmake --workflow --preset valgrind

# A suite whose programs memcheck did not watch would pass as well: one test
# once more, memcheck asked through its environment for a record of each run.
records=$(mktemp -d)
trap 'rm -rf "$records"' EXIT
VALGRIND_OPTS="--xml=yes --xml-file=$records/%p.xml" ctest --test-dir build/valgrind --no-tests=error \
    -R 'WholeRun\.WritesExactlyTheseBytes/OneWordIsSevenBytes' >/dev/null
grep -qs '<tool>memcheck</tool>' "$records"/*.xml ||
    { echo "valgrind: the programs the tests start do not run under memcheck" >&2; exit 1; }
echo "valgrind: every test passed with its programs under memcheck"
