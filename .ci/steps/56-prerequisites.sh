#!/usr/bin/env bash
# CI: each preset whose tools or libraries are missing stops at configure time, naming the Debian package to install; release says nothing of .deb tools.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# Every package a case below does not hide must be there, so that the one hidden is what stops it.
need step:56-prerequisites

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
cases=0

# The directories CMake and PATH find programs in, and a stand-in for them
# that holds a link to each of their programs but those named.
system_dirs=(/usr/local/sbin /usr/local/bin /usr/sbin /usr/bin /sbin /bin /usr/lib/wine)
without() { # NAME... : prints a directory of every program but NAME...
    local dir directory program name
    local -A hidden=()
    for name in "$@"; do hidden[$name]=1; done
    dir=$(mktemp -d "$scratch/bin.XXXXXX")
    for directory in "${system_dirs[@]}"; do
        for program in "$directory"/*; do
            name=${program##*/}
            [ -x "$program" ] && [ ! -e "$dir/$name" ] && [ -z "${hidden[$name]:-}" ] || continue
            ln -s "$program" "$dir/$name"
        done
    done
    echo "$dir"
}
ignore_system=$(IFS=';'; echo "${system_dirs[*]}")

# configure NAME BIN PRESET ARGS...: the preset configured in a build of its
# own with BIN for PATH and the system's directories out of CMake's sight.
configure() {
    local name=$1 bin=$2 preset=$3
    shift 3
    PATH=$bin cmake --preset "$preset" -B "$scratch/build-$name" -DCMAKE_IGNORE_PATH="$ignore_system" "$@" \
        >"$scratch/$name.log" 2>&1
}

# stops NAME PACKAGE BIN PRESET ARGS...: the configure fails and names PACKAGE,
# and how to install it; cmake/packages.txt lists PACKAGE for PRESET.
stops() {
    local name=$1 package=$2 preset=$4
    shift 2
    cases=$((cases + 1))
    if [[ " $(packages_of "preset:$preset") " != *" $package "* ]]; then
        echo "FAIL $name: cmake/packages.txt does not list $package for the preset $preset"
        failures=$((failures + 1))
    elif configure "$name" "$@"; then
        echo "FAIL $name: configured without $package"
        failures=$((failures + 1))
    elif ! tr -s ' \n' ' ' <"$scratch/$name.log" |
            grep -qF "install the Debian package $package (sudo apt-get install $package)"; then
        echo "FAIL $name: does not name $package:"
        cat "$scratch/$name.log"
        failures=$((failures + 1))
    else
        echo "ok   $name: names $package"
    fi
}

all=$(without)
stops package-shlibdeps dpkg-dev "$(without dpkg-shlibdeps)" package
stops package-file file "$(without file)" package
stops release-ninja ninja-build "$(without ninja ninja-build)" release
stops release-musl musl-tools "$(without musl-gcc)" release
stops debug-compiler g++ "$(without c++ g++ clang++)" debug
stops debug-gtest libgtest-dev "$all" debug -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
stops valgrind-launcher valgrind "$(without valgrind)" valgrind
stops bench-benchmark libbenchmark-dev "$all" bench -DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON
stops fuzz-clang clang "$(without clang++)" fuzz
stops mingw-compiler g++-mingw-w64-x86-64 "$(without x86_64-w64-mingw32-g++ x86_64-w64-mingw32-g++-win32)" mingw
stops s390x-compiler g++-s390x-linux-gnu "$(without s390x-linux-gnu-g++)" s390x
stops s390x-qemu qemu-user-static "$(without qemu-s390x-static)" s390x
stops release-aarch64-musl musl-dev:arm64 "$(without aarch64-linux-musl-gcc)" release-aarch64

# A clang whose runtimes are not there gives back the bare name of each.
no_runtime=$(without clang++)
cat >"$no_runtime/clang++" <<EOF
#!/bin/sh
case "\$1" in -print-file-name=*) echo "\${1#*=}"; exit 0 ;; esac
exec $(command -v clang++) "\$@"
EOF
chmod +x "$no_runtime/clang++"
stops fuzz-runtime libclang-rt-14-dev "$no_runtime" fuzz

# Where dpkg says the preset lacks more than the tool that stopped it, the
# message names all of it in one command: a copy of the tree whose list gives
# the release preset a package no system has.
cases=$((cases + 1))
copy=$scratch/tree-with-more
mkdir "$copy"
git ls-files -z | grep -zv '^\.ci/' | xargs -0 cp --parents -t "$copy"
sed -i 's/^preset release .*$/& quillorn-no-such-package/' "$copy/cmake/packages.txt"
status=0
(cd "$copy" && PATH=$(without ninja ninja-build) cmake --preset release -B "$scratch/build-more" \
    -DCMAKE_IGNORE_PATH="$ignore_system" >"$scratch/more.log" 2>&1) || status=$?
if [ "$status" -eq 0 ] || ! tr -s ' \n' ' ' <"$scratch/more.log" |
        grep -qF "The preset release lacks more; all at once: sudo apt-get install ninja-build quillorn-no-such-package"; then
    echo "FAIL release-lacks-more: status $status, does not name every package in one command:"
    cat "$scratch/more.log"
    failures=$((failures + 1))
else
    echo "ok   release-lacks-more: names ninja-build and the other package in one command"
fi

# The tests of a cross build configured without wine have nothing to start its programs with.
cases=$((cases + 1))
if configure mingw-without-wine "$(without wine wine64)" mingw; then
    stops mingw-test-wine wine64 "$all" mingw-test -DQUILLORN_PROGRAM_BUILD="$scratch/build-mingw-without-wine"
else
    echo "FAIL mingw-without-wine: the mingw preset needs no wine to configure:"
    cat "$scratch/mingw-without-wine.log"
    failures=$((failures + 1))
fi

# The aarch64 release builds without qemu; its tests can't start it then.
cases=$((cases + 1))
if configure release-aarch64-without-qemu "$(without qemu-aarch64-static)" release-aarch64; then
    stops test-release-aarch64-qemu qemu-user-static "$all" test-release-aarch64 \
        -DQUILLORN_PROGRAM_BUILD="$scratch/build-release-aarch64-without-qemu"
else
    echo "FAIL release-aarch64-without-qemu: the release-aarch64 preset needs no qemu to configure:"
    cat "$scratch/release-aarch64-without-qemu.log"
    failures=$((failures + 1))
fi

# A build that makes no .deb neither needs nor mentions its tools.
cases=$((cases + 1))
if ! configure release-alone "$(without dpkg-shlibdeps file)" release; then
    echo "FAIL release-alone: needs dpkg-shlibdeps or file:"
    cat "$scratch/release-alone.log"
    failures=$((failures + 1))
elif grep -Ei 'dpkg|\.deb' "$scratch/release-alone.log"; then
    echo "FAIL release-alone: speaks of .deb tools"
    failures=$((failures + 1))
else
    echo "ok   release-alone: configures and says nothing of them"
fi

# A normal user can't install what a step needs: need names every package
# missing in one message, with the one command, and fails, where apt-get would
# fail on its lock.
cases=$((cases + 1))
as_user=()
[ "$(id -u)" -ne 0 ] || as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
status=0
# The functions go in as text, from /, since the user may not read this tree.
functions=$(cat .ci/lib.sh)
(cd / && "${as_user[@]}" bash -c "$functions"'
need quillorn-no-such-package cmake quillorn-nor-this' >"$scratch/need.out" 2>"$scratch/need.err") || status=$?
printf '%s\n' 'missing Debian packages: quillorn-no-such-package quillorn-nor-this' \
    'install them with: sudo apt-get install quillorn-no-such-package quillorn-nor-this' >"$scratch/need.expected"
if [ "$status" -ne 1 ] || [ -s "$scratch/need.out" ] || ! cmp -s "$scratch/need.expected" "$scratch/need.err"; then
    echo "FAIL need as a normal user: status $status, standard error:"
    cat "$scratch/need.err"
    failures=$((failures + 1))
else
    echo "ok   need as a normal user: names both packages and one sudo apt-get install"
fi

# A step or a preset that the list lacks stops need before it installs anything.
cases=$((cases + 1))
status=0
need step:quillorn-no-such-step >"$scratch/need.out" 2>"$scratch/need.err" || status=$?
if [ "$status" -ne 1 ] || [ "$(cat "$scratch/need.err")" != "cmake/packages.txt lists no step:quillorn-no-such-step" ]; then
    echo "FAIL need of an entry the list lacks: status $status, standard error:"
    cat "$scratch/need.err"
    failures=$((failures + 1))
else
    echo "ok   need of an entry the list lacks: names it and fails"
fi

# CONTRIBUTING.md's table of packages is the one .ci/packages-table.sh makes of the list.
cases=$((cases + 1))
if ! bash .ci/packages-table.sh --check; then
    echo "FAIL CONTRIBUTING.md's packages: not the list's (make them so: bash .ci/packages-table.sh --write)"
    failures=$((failures + 1))
else
    echo "ok   CONTRIBUTING.md's packages: the list's"
fi

# A package of an architecture not yet added: need says to add it first.
cases=$((cases + 1))
status=0
(cd / && "${as_user[@]}" bash -c "$functions"'
need quillorn-no-such-package:sparc64' >"$scratch/need.out" 2>"$scratch/need.err") || status=$?
printf '%s\n' 'missing Debian packages: quillorn-no-such-package:sparc64' \
    'first add their architecture: sudo dpkg --add-architecture sparc64 && sudo apt-get update' \
    'install them with: sudo apt-get install quillorn-no-such-package:sparc64' >"$scratch/need.expected"
if [ "$status" -ne 1 ] || [ -s "$scratch/need.out" ] || ! cmp -s "$scratch/need.expected" "$scratch/need.err"; then
    echo "FAIL need of another architecture as a normal user: status $status, standard error:"
    cat "$scratch/need.err"
    failures=$((failures + 1))
else
    echo "ok   need of another architecture as a normal user: says to add the architecture first"
fi

echo "prerequisites: $cases cases, $failures failed"
[ "$failures" -eq 0 ]
