#!/usr/bin/env bash
# A test: quillorn.exe needs no DLL that not every Windows has, and starts from the wide command line.
#   tests/windows_imports.sh PROGRAM OBJDUMP
set -euo pipefail
program=$1 objdump=$2

fail() {
    echo "windows imports: $*" >&2
    exit 1
}

# Linked statically: the .exe needs only DLLs that every Windows has.
headers=$("$objdump" -p "$program")
imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | sort | tr '\n' ' ')
[ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$program imports $imports: more than KERNEL32.dll and msvcrt.dll"
# It takes its arguments from the wide command line and opens the file by its
# wide name, so that a name in any script reaches it whole; the narrow start-up
# would hand it the ANSI forms of the names.
functions=$(awk '/^\tDLL Name: /' RS= <<<"$headers" | awk 'NF == 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }')
for wanted in __wgetmainargs _wopen; do
    grep -qx "$wanted" <<<"$functions" || fail "$program does not import $wanted"
done
! grep -qx __getmainargs <<<"$functions" || fail "$program imports __getmainargs: it starts with the ANSI arguments"
echo "windows imports: $program imports $imports, and starts from the wide command line"
