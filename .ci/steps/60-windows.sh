#!/usr/bin/env bash
# CI: quillorn.exe cross-compiled with MinGW-w64, and the tests of the built program run against it under wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need cmake ninja-build g++ libgtest-dev g++-mingw-w64-x86-64 wine64

# wine keeps its state in a prefix, by default under HOME; this one is scratch,
# made ready here with no display, so that its set-up is timed on its own.
scratch=$(mktemp -d)
export WINEPREFIX=$scratch/wine
export WINEDEBUG=-all
cleanup() {
    /usr/lib/wine/wineserver -k 2>/dev/null || true
    rm -rf "$scratch"
}
trap cleanup EXIT
unset DISPLAY WAYLAND_DISPLAY
started=$(date +%s%N)
WINEARCH=win64 WINEDLLOVERRIDES=mscoree,mshtml= /usr/lib/wine/wine64 wineboot --init 2>"$scratch/wineboot.log" ||
    { cat "$scratch/wineboot.log" >&2; exit 1; }
/usr/lib/wine/wineserver -w
echo "wine prefix ready in $(( ($(date +%s%N) - started) / 1000000 )) ms"

cmake --workflow --preset mingw

# Linked statically: the .exe needs only DLLs that every Windows has.
imports=$(x86_64-w64-mingw32-objdump -p build/mingw/quillorn.exe | sed -n 's/^\tDLL Name: //p' | sort | tr '\n' ' ')
echo "quillorn.exe imports: $imports"
if [ "$imports" != "KERNEL32.dll msvcrt.dll " ]; then
    echo "quillorn.exe needs DLLs beyond KERNEL32.dll and msvcrt.dll" >&2
    exit 1
fi

cmake --workflow --preset mingw-test
