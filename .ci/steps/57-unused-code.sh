#!/usr/bin/env bash
# CI: the release program links every section of its own sources; code it never runs has no place in src/.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:57-unused-code

# Link-time optimisation would drop an unused function before the linker saw
# it; without it, and with a section for each function and object, the
# linker names every one that nothing reaches. The program is linked afresh,
# so that the list is made every time.
build=build/unused-code
cmake --preset unused-code >/dev/null
rm -f "$build/quillorn"
cmake --build --preset unused-code >"$build/link.log" 2>&1 || { cat "$build/link.log"; exit 1; }
grep -q 'removing unused section' "$build/link.log" ||
    { echo "the link listed no dropped section at all, not even the C library's: the listing is off"; exit 1; }
if grep 'removing unused section' "$build/link.log" | grep -v "in file '/usr/"; then
    echo "the sections above are in the program's sources and nothing calls them"
    exit 1
fi
