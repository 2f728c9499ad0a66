#!/usr/bin/env bash
# CI: static analysis of src/ with clang-tidy (checks in .clang-tidy), against glibc's headers and musl's, and cppcheck; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:43-static

# The compile database of the program alone: the files of src/ this platform builds.
build=build/static-analysis
cmake --preset static-analysis >/dev/null
# sources BUILD: the files of src/ in BUILD's compile database.
sources() {
    python3 -c '
import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if "/src/" in e["file"]})))
' "$1/compile_commands.json"
}
mapfile -t sources < <(sources "$build")
# The library is compiled by g++ with -ffat-lto-objects (cmake/fault_seams.cmake), a flag
# clang doesn't know and reports as an error; it changes no code that the checks read.
gcc_only=(--extra-arg=-Wno-ignored-optimization-argument)
echo "clang-tidy over ${#sources[@]} files"
clang-tidy -p "$build" --quiet "${gcc_only[@]}" "${sources[@]}"

# The same files as the release build compiles them, against musl's headers.
# Its compiler, musl-gcc, names them only in the gcc configuration file it passes, which clang doesn't
# read: clang gets musl's directory from musl-gcc's search list, and keeps
# only its own compiler headers (-nostdlibinc), in place of gcc's.
build_musl=build/static-analysis-musl
cmake --preset static-analysis-musl >/dev/null
musl_include=$(musl-gcc -E -Wp,-v -x c /dev/null 2>&1 |
    awk '/^#include <...>/ { inside = 1; next } /^End of search list/ { inside = 0 } inside && /musl/ { print $1 }')
[ -d "$musl_include" ] || { echo "musl-gcc names no header directory of musl's"; exit 1; }
mapfile -t sources < <(sources "$build_musl")
echo "clang-tidy over ${#sources[@]} files, against $musl_include"
clang-tidy -p "$build_musl" --quiet "${gcc_only[@]}" --extra-arg=-nostdlibinc --extra-arg=-isystem"$musl_include" "${sources[@]}"

# Findings that cppcheck itself calls inconclusive are left out: the one it has
# is the comparison loop's deliberate & of two tests.
echo "cppcheck"
cppcheck --project="$build/compile_commands.json" --enable=warning,style,performance,portability \
    --std=c++20 --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet
echo "static analysis: clean"
