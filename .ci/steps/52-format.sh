#!/usr/bin/env bash
# CI: every C++ file in the tree is laid out as .clang-format says; fails on the first file off it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:52-format
clang-format --version

mapfile -t files < <(git ls-files -- '*.cpp' '*.h')
[ ${#files[@]} -gt 0 ] || { echo "no C++ files found" >&2; exit 1; }

off=()
for file in "${files[@]}"; do
    clang-format --style=file --dry-run --Werror "$file" 2>/dev/null || off+=("$file")
done
if [ ${#off[@]} -gt 0 ]; then
    echo "not laid out as .clang-format says (fix with: clang-format -i FILE):" >&2
    for file in "${off[@]}"; do
        echo "== $file" >&2
        clang-format --style=file "$file" | diff -u --label "$file" --label formatted "$file" - >&2 || true
    done
    exit 1
fi
echo "format: all ${#files[@]} C++ files match .clang-format"
