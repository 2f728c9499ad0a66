#!/usr/bin/env bash
# CI: the source tarball holds every tracked file and nothing else, lands in the build directory, and builds and tests from its own README.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev git

fail() {
    echo "tarball: $*" >&2
    exit 1
}

build=build/release
rm -f "$build"/*.tar.gz
cmake --preset release >/dev/null
cmake --build "$build" --target package_source

# One tarball, in the build directory; none anywhere in the source tree.
mapfile -t made < <(find "$build" -maxdepth 1 -name '*.tar.gz')
[ "${made[*]}" = "$build/quillorn-1.00.tar.gz" ] || fail "expected $build/quillorn-1.00.tar.gz alone, found: ${made[*]}"
tarball=$PWD/${made[0]}
strays=$(find . -path ./build -prune -o -name '*.tar.gz' -print)
[ -z "$strays" ] || fail "tarballs in the source tree: $strays"

# Exactly the tracked files, each under quillorn-1.00/.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -tzf "$tarball" >"$scratch/entries"
outside=$(grep -v '^quillorn-1\.00/' "$scratch/entries" || true)
[ -z "$outside" ] || fail "entries outside quillorn-1.00/: $outside"
grep -v '/$' "$scratch/entries" | sed 's|^quillorn-1\.00/||' | LC_ALL=C sort >"$scratch/packed"
git ls-files | LC_ALL=C sort | diff -u --label tracked --label packed - "$scratch/packed" ||
    fail "the tarball's files are not the tracked files"
echo "tarball: $(wc -l <"$scratch/packed") files, $(wc -c <"$tarball") bytes"

# Unpacked elsewhere, the tree builds and runs from the README's own commands.
# The release build is configured first with GoogleTest made unfindable: it
# must not look for it, since its run command needs only cmake, ninja and g++.
tar -xzf "$tarball" -C "$scratch"
cd "$scratch/quillorn-1.00"
cmake --preset release --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null ||
    fail "the release configure looks for GoogleTest"
for name in run test; do
    command=$(readme_command "$name")
    [ -n "$command" ] || fail "the unpacked README has no $name command"
    echo "+ $command"
    bash -c "$command" >"$scratch/$name.log" 2>&1 || { tail -n 40 "$scratch/$name.log"; fail "the README's $name command failed"; }
done
tail -n 3 "$scratch/test.log"
echo "tarball: unpacked, built, ran the sample and passed the tests from its own README"
