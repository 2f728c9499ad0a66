#!/usr/bin/env bash
# CI: the tests labelled slow: 1 GiB of separators through a pipe, in flat memory.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:44-streams

# The test feeds the pipe itself and reads the program's VmHWM while it runs;
# the quick suite runs it on 32 MiB, and an endless input of letters as well.
cmake --workflow --preset slow
