#!/usr/bin/env bash
# CI: static analysis of src/ with clang-tidy (checks in .clang-tidy) and cppcheck; any finding fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ clang-tidy cppcheck python3

# The compile database of the program alone: the files of src/ this platform builds.
build=build/static-analysis
cmake --preset debug -B "$build" -DBUILD_TESTING=OFF -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
mapfile -t sources < <(python3 -c '
import json, sys
print("\n".join(sorted({e["file"] for e in json.load(open(sys.argv[1])) if "/src/" in e["file"]})))
' "$build/compile_commands.json")
echo "clang-tidy over ${#sources[@]} files"
clang-tidy -p "$build" --quiet "${sources[@]}"

# Findings that cppcheck itself calls inconclusive are left out: the one it has
# is the comparison loop's deliberate & of two tests.
echo "cppcheck"
cppcheck --project="$build/compile_commands.json" --enable=warning,style,performance,portability \
    --std=c++20 --inline-suppr --suppress=missingIncludeSystem --error-exitcode=1 --quiet
echo "static analysis: clean"
