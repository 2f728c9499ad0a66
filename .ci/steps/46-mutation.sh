#!/usr/bin/env bash
# CI: the mutation run over the latest change of the program's code; every survivor, and every record it meets, run side by side with the unchanged program.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:46-mutation

# The lines changed since the parent of the latest commit that changed code
# in a product file (a shallow clone is deepened to find it), at most 32 of
# their faults, the same ones on every machine: 490 s on 2 cores of a busy machine.
tests/mutation/run.py --latest --most 32 --jobs 2 --work build/mutation-ci
