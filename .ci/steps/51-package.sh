#!/usr/bin/env bash
# CI: install into a prefix, build the Debian package, check its metadata, and run the program it installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# dpkg-shlibdeps (dpkg-dev) works out Depends; CPack finds the binaries with file.
need cmake ninja-build g++ libgtest-dev dpkg-dev file man-db

cmake --workflow --preset package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "package: $*" >&2
    exit 1
}

# cmake --install puts the program and the page where GNUInstallDirs says, and
# man finds the page from the prefix's bin directory on PATH.
prefix=$scratch/prefix
cmake --install build/release --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/quillorn" ] || fail "cmake --install left no $prefix/bin/quillorn"
cmp doc/quillorn.1 "$prefix/share/man/man1/quillorn.1" || fail "the installed manual page is not doc/quillorn.1"
found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w quillorn)
[ "$found" = "$prefix/share/man/man1/quillorn.1" ] || fail "man -w quillorn gives $found"

debs=(build/release/quillorn_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in build/release, found: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$deb" "$1"; }

# The package's version is the one the banner prints.
banner=$( { build/release/quillorn a b c 2>&1 >/dev/null || true; } | tr -d '\r' | head -n 1)
version=${banner#QUILLORN v}
[ "$banner" = "QUILLORN v$version" ] && [ -n "$version" ] || fail "no banner from the program: '$banner'"
[ "$(field Package)" = quillorn ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', the banner says $version"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ -n "$(field Description | head -n 1)" ] || fail "no summary"

# Depends follows the linkage: nothing for a static program, libc alone for a dynamic one.
depends=$(field Depends)
case "$(file -b build/release/quillorn)" in
    *"dynamically linked"*)
        [[ $depends =~ ^libc6(\ \(\>=\ [0-9.]+\))?$ ]] || fail "a dynamic program, but Depends is '$depends'"
        echo "dynamically linked; ldd:"
        ldd build/release/quillorn ;;
    *)
        [ -z "$depends" ] || fail "a static program, but Depends is '$depends'" ;;
esac

# The files, and nothing else.
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort >"$scratch/files"
printf '%s\n' ./usr/bin/quillorn ./usr/share/man/man1/quillorn.1 | diff -u - "$scratch/files" ||
    fail "the package holds other files than the program and its page"

# The installed program, run from a scratch root on the sample text.
root=$scratch/root
dpkg -x "$deb" "$root"
status=0
"$root/usr/bin/quillorn" sample/harbour.txt >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
printf 'Reading, sorting 110 words, writing, done.\r\n' | cmp - "$scratch/err" ||
    fail "the installed program's standard error differs"
# One line per group of words equal ignoring case, in this order, each ending in CR LF.
# Which form of a group is written is the sort's choice, so the check is that it
# is a form the text holds; and the bytes must be the build tree's program's.
groups="a alone an and argues as at back before believes boat boats breakwater by calling come count counts
crates does either else ferryman first fish five follow go gulls harbour he heard higher him home if is it
its joke keeps laughs loud market mooring nobody old on one only out own past plays radio right says scrape
sea six sleep slips someone song stones that the theirs tide time to town wakes was were when young"
# shellcheck disable=SC2086 # one argument per word
printf '%s\r\n' $groups >"$scratch/groups"
tr 'A-Z' 'a-z' <"$scratch/out" | cmp - "$scratch/groups" || fail "the installed program's word list differs"
tr -cs 'A-Za-z' '\n' <sample/harbour.txt | LC_ALL=C sort -u >"$scratch/forms"
tr -d '\r' <"$scratch/out" | LC_ALL=C sort | LC_ALL=C comm -23 - "$scratch/forms" >"$scratch/strange"
[ ! -s "$scratch/strange" ] || fail "words the text does not hold: $(tr '\n' ' ' <"$scratch/strange")"
build/release/quillorn sample/harbour.txt 2>/dev/null | cmp - "$scratch/out" ||
    fail "the installed program writes other bytes than the one in build/release"
cmp doc/quillorn.1 "$root/usr/share/man/man1/quillorn.1" || fail "the packaged manual page is not doc/quillorn.1"
echo "package: $deb, version $version, Depends '${depends}', installs and runs"
