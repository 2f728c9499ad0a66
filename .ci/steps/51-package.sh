#!/usr/bin/env bash
# CI: install into a prefix, build the Debian package, check its metadata, hardening and lintian's verdict, and run the program it installs.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# dpkg-shlibdeps (dpkg-dev) works out Depends; CPack finds the binaries with file;
# lintian judges the package as Debian would; readelf (binutils) shows the hardening.
need step:51-package

cmake --workflow --preset package
build=build/package
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "package: $*" >&2
    exit 1
}

# cmake --install puts the program, the compressed page and upstream's own
# documents where GNUInstallDirs says, and no file of Debian's format, which
# would collide with a distribution's own; man finds the page from the
# prefix's bin directory on PATH.
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/quillorn" ] || fail "cmake --install left no $prefix/bin/quillorn"
(cd "$prefix" && find . ! -type d | LC_ALL=C sort) >"$scratch/installed"
printf '%s\n' ./bin/quillorn ./share/doc/quillorn/LICENSE ./share/doc/quillorn/NEWS.md \
    ./share/doc/quillorn/README.md ./share/man/man1/quillorn.1.gz | diff -u - "$scratch/installed" ||
    fail "cmake --install lays out other files than the program, its page, README.md, NEWS.md and LICENSE"
for file in LICENSE NEWS.md README.md; do
    cmp "$file" "$prefix/share/doc/quillorn/$file" || fail "the installed $file is not the tree's"
done
found=$(env -u MANPATH PATH="$prefix/bin:$PATH" man -w quillorn)
[ "$found" = "$prefix/share/man/man1/quillorn.1.gz" ] || fail "man -w quillorn gives $found"

debs=("$build"/quillorn_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "expected one .deb in $build, found: ${debs[*]}"
deb=${debs[0]}
dpkg-deb -I "$deb"
field() { dpkg-deb -f "$1" "$2"; }

# The package's version is the one the banner prints.
banner=$( { "$build/quillorn" a b c 2>&1 >/dev/null || true; } | tr -d '\r' | head -n 1)
version=${banner#QUILLORN v}
[ "$banner" = "QUILLORN v$version" ] && [ -n "$version" ] || fail "no banner from the program: '$banner'"
[ "$(field "$deb" Package)" = quillorn ] || fail "Package is '$(field "$deb" Package)'"
[ "$(field "$deb" Version)" = "$version" ] || fail "Version is '$(field "$deb" Version)', the banner says $version"
[ "$(field "$deb" Section)" = utils ] || fail "Section is '$(field "$deb" Section)'"
[ "$(field "$deb" Architecture)" = "$(dpkg --print-architecture)" ] ||
    fail "Architecture is '$(field "$deb" Architecture)'"
[ "$(field "$deb" Maintainer)" = "QUILLORN developers <quillorn@example.org>" ] ||
    fail "Maintainer is '$(field "$deb" Maintainer)'"
# A synopsis, then paragraphs, every line of them under 80 columns.
field "$deb" Description >"$scratch/description"
[ "$(wc -l <"$scratch/description")" -ge 5 ] || fail "the description is a line or two"
long=$(awk 'length($0) >= 80' "$scratch/description")
[ -z "$long" ] || fail "description lines of 80 columns or more: $long"

# Linked dynamically against libc alone, and hardened as dpkg-buildflags hardens
# with all of its hardening: PIE, read-only relocations bound at start-up, the
# stack protector linked in.
program=$build/quillorn
depends=$(field "$deb" Depends)
[[ $depends =~ ^libc6(\ \(\>=\ [0-9.]+\))?$ ]] || fail "Depends is '$depends', not libc6 alone"
readelf -h "$program" | grep -q 'Type: *DYN' || fail "$program is not PIE"
readelf -l "$program" | grep -q GNU_RELRO || fail "$program has no RELRO segment"
readelf -d "$program" | grep -q 'FLAGS.*BIND_NOW' || fail "$program is not linked with -z now"
nm -D "$program" | grep -q ' U __stack_chk_fail' || fail "$program has no stack protector"
echo "dynamically linked, PIE, RELRO, BIND_NOW, stack protector; ldd:"
ldd "$program"
# The static release program can't be PIE, but its own functions check their stack.
built release >/dev/null
guarded=$(objdump -d --no-show-raw-insn build/release/quillorn |
    awk '/^[0-9a-f]+ <.*>:$/ { name = $2 } /call.*<__stack_chk_fail/ && name ~ /^<_ZN/ { print name }' | sort -u | wc -l)
[ "$guarded" -gt 0 ] || fail "no function of ours in build/release/quillorn checks its stack"
echo "build/release/quillorn: functions of ours that check their stack: $guarded"

# The files, and nothing else: upstream's documents less LICENSE, whose text
# the copyright file holds, and Debian's change log and copyright; the page,
# the change logs and any document over 4 kB packed by gzip -9n, as dh_compress
# chooses them, so that neither a name nor a time stamp is inside.
root=$scratch/root
dpkg -x "$deb" "$root"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort >"$scratch/files"
packed=(doc/quillorn.1:usr/share/man/man1/quillorn.1.gz cmake/debian/changelog:usr/share/doc/quillorn/changelog.gz)
documents=(./usr/share/doc/quillorn/copyright)
for file in README.md NEWS.md; do
    if [ "$(stat -c %s "$file")" -gt 4096 ] || [[ $file == NEWS* ]]; then
        packed+=("$file:usr/share/doc/quillorn/$file.gz")
        documents+=("./usr/share/doc/quillorn/$file.gz")
    else
        documents+=("./usr/share/doc/quillorn/$file")
    fi
done
printf '%s\n' ./usr/bin/quillorn ./usr/share/doc/quillorn/changelog.gz ./usr/share/man/man1/quillorn.1.gz \
    "${documents[@]}" | LC_ALL=C sort | diff -u - "$scratch/files" ||
    fail "the package holds other files than the program, its page and its papers"
for pair in "${packed[@]}"; do
    gzip -9n <"${pair%%:*}" | cmp - "$root/${pair#*:}" || fail "the packaged /${pair#*:} is not ${pair%%:*} through gzip -9n"
done
# The copyright file's licence text is LICENSE's, as a DEP-5 paragraph.
sed -n '/^ Permission/,$p' "$root/usr/share/doc/quillorn/copyright" | sed 's/^ //; s/^\.$//' >"$scratch/licence"
sed -n '/^Permission/,$p' LICENSE | cmp - "$scratch/licence" || fail "the copyright file's licence is not LICENSE's"

# No error and no warning from lintian at its most pedantic; the info tags are shown.
lintian -I -E --pedantic "$deb" >"$scratch/lintian" 2>/dev/null || true
cat "$scratch/lintian"
! grep -E '^[EW]: ' "$scratch/lintian" >/dev/null || fail "lintian reports errors or warnings"

# The maintainer is the builder's to name at configure time.
other=$scratch/maintainer-build
cmake --preset deb -B "$other" -DQUILLORN_MAINTAINER="A Packager <packager@example.net>" >/dev/null
cmake --build "$other" >/dev/null
(cd "$other" && cpack >/dev/null)
[ "$(field "$other"/quillorn_*.deb Maintainer)" = "A Packager <packager@example.net>" ] ||
    fail "QUILLORN_MAINTAINER does not reach the Maintainer field"

# The installed program, run from a scratch root on the sample text.
status=0
"$root/usr/bin/quillorn" sample/harbour.txt >"$scratch/out" 2>"$scratch/err" || status=$?
[ "$status" -eq 0 ] || fail "the installed program ended with status $status"
printf 'Reading, sorting 110 words, writing, done.\r\n' | cmp - "$scratch/err" ||
    fail "the installed program's standard error differs"
# One line per group of words equal ignoring case, in this order, each ending in CR LF.
# The form written for a group is the one the text holds last, so it is a form
# the text holds; and the bytes must be the build tree's program's.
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
"$program" sample/harbour.txt 2>/dev/null | cmp - "$scratch/out" ||
    fail "the installed program writes other bytes than the one in $build"
echo "package: $deb, version $version, Depends '${depends}', installs and runs"
