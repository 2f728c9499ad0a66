#!/usr/bin/env bash
# CI: the release program writes the bytes 42f8a6d's does on 5,000 generated inputs, and the comparison finds faults planted in 42f8a6d.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:48-differential

built release
tests/differential/run.py --count 5000
tests/differential/run.py --planted --count 5000
