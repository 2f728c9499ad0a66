#!/usr/bin/env bash
# CI: the program built for s390x (big-endian), aarch64, armhf and i686, and the whole suite and the unit tests that depend on the processor run against each under qemu-user.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev qemu-user-static \
    g++-s390x-linux-gnu g++-aarch64-linux-gnu g++-arm-linux-gnueabihf g++-i686-linux-gnu

# Each test workflow configures and builds its processor's programs first.
for processor in s390x aarch64 armhf i686; do
    echo "cross: $processor"
    cmake --workflow --preset "test-$processor"
done
