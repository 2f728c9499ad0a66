#!/usr/bin/env bash
# CI: quillorn.exe cross-compiled with MinGW-w64, and the tests of the built program run against it under wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:60-windows

# The tests run wine in a prefix of their build's own (build/mingw-test/wine),
# made ready and served by one wine server for the whole run; no display here.
unset DISPLAY WAYLAND_DISPLAY

cmake --workflow --preset mingw

# Linked statically: the .exe needs only DLLs that every Windows has.
headers=$(x86_64-w64-mingw32-objdump -p build/mingw/quillorn.exe)
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
echo "quillorn.exe imports: $imports"
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
    echo "quillorn.exe needs DLLs beyond KERNEL32.dll and msvcrt.dll" >&2
    exit 1
fi
# It takes its arguments from the wide command line and opens the file by its
# wide name, so that a name in any script reaches it whole; the narrow start-up
# would hand it the ANSI forms of the names.
functions=$(awk '/^\tDLL Name: /' RS= <<<"$headers" | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }')
for wanted in __wgetmainargs _wopen; do
    grep -qx "$wanted" <<<"$functions" || { echo "quillorn.exe does not import $wanted" >&2; exit 1; }
done
if grep -qx __getmainargs <<<"$functions"; then
    echo "quillorn.exe imports __getmainargs: it starts with the ANSI arguments" >&2
    exit 1
fi

cmake --workflow --preset mingw-test
