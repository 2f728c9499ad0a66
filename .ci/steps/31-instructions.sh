#!/usr/bin/env bash
# CI: builds the release program and fails when a run of (a), (b) or (e) takes more than 10 % over its recorded instructions.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:31-instructions

built release >/dev/null
bench/instructions.sh build/release/quillorn
