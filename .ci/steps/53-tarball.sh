#!/usr/bin/env bash
# CI: the source tarball holds every file of the last commit and nothing else, lands in the build directory, and builds and tests from its own README.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:53-tarball

fail() {
    echo "tarball: $*" >&2
    exit 1
}

build=build/release
rm -f "$build"/*.tar.gz
built release >/dev/null
cmake --build "$build" --target package_source
version=$(project_version "$build")
top=quillorn-$version

# One tarball, in the build directory; none anywhere in the source tree.
mapfile -t made < <(find "$build" -maxdepth 1 -name '*.tar.gz')
[ "${made[*]}" = "$build/$top.tar.gz" ] || fail "expected $build/$top.tar.gz alone, found: ${made[*]}"
tarball=$PWD/${made[0]}
strays=$(find . -path ./build -prune -o -name '*.tar.gz' -print)
[ -z "$strays" ] || fail "tarballs in the source tree: $strays"

# Exactly the files of the last commit, each under quillorn-VERSION/ with the
# mode Git gives it, a work tree's changes and untracked files left out.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tar -tzf "$tarball" >"$scratch/entries"
outside=$(awk -v top="$top/" 'index($0, top) != 1' "$scratch/entries")
[ -z "$outside" ] || fail "entries outside $top/: $outside"
grep -v '/$' "$scratch/entries" | cut -c$((${#top} + 2))- | LC_ALL=C sort >"$scratch/packed"
git -c core.quotePath=off ls-tree -r --name-only HEAD | LC_ALL=C sort |
    diff -u --label committed --label packed - "$scratch/packed" ||
    fail "the tarball's files are not the last commit's"
tar -tvzf "$tarball" | awk '$1 !~ /^(-rw-r--r--|-rwxr-xr-x|drwxr-xr-x)$/ { print }' >"$scratch/modes"
[ ! -s "$scratch/modes" ] || fail "entries with other modes than rw-r--r--, rwxr-xr-x: $(cat "$scratch/modes")"
echo "tarball: $(wc -l <"$scratch/packed") files, $(wc -c <"$tarball") bytes"

# Unpacked elsewhere, the tree builds and runs from the README's own commands.
# The release build is configured first with GoogleTest made unfindable: it
# must not look for it, since its run command needs only cmake, ninja and g++.
tar -xzf "$tarball" -C "$scratch"
cd "$scratch/$top"
cmake --preset release --no-warn-unused-cli -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >/dev/null ||
    fail "the release configure looks for GoogleTest"
for name in run test; do
    command=$(readme_command "$name")
    [ -n "$command" ] || fail "the unpacked README has no $name command"
    echo "+ $command"
    bash -c "$command" >"$scratch/$name.log" 2>&1 || { tail -n 40 "$scratch/$name.log"; fail "the README's $name command failed"; }
done
tail -n 3 "$scratch/test.log"
# The unpacked tree is no Git checkout, so it has no last commit to pack; nor
# has it when it lies inside another project's checkout, whose commit is not quillorn's.
refuses_to_pack() { # SITUATION
    cmake --preset release >/dev/null
    if cmake --build build/release --target package_source >"$scratch/pack.log" 2>&1; then
        fail "package_source made a tarball $1"
    fi
    grep -q 'package_source packs a Git checkout' "$scratch/pack.log" ||
        { cat "$scratch/pack.log"; fail "package_source $1 failed without saying why"; }
}
refuses_to_pack "outside a Git checkout"
git -C "$scratch" init -q
git -C "$scratch" add "$top"
git -C "$scratch" -c user.name=packer -c user.email=packer@example.org commit -q -m "another project"
refuses_to_pack "inside another project's checkout"
echo "tarball: package_source refuses outside a checkout of its own"
echo "tarball: unpacked, built, ran the sample and passed the tests from its own README"
