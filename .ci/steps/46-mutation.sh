#!/usr/bin/env bash
# CI: the mutation run over one small file, so that the tool keeps working: every fault there is killed or recorded.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:46-mutation

tests/mutation/run.py --jobs 2 --work build/mutation-ci src/platform/process.cpp
