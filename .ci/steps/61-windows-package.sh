#!/usr/bin/env bash
# CI: the Windows zip built twice, in two checkouts at different paths: same bytes, four files, CR LF, a version resource.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

# binutils-mingw-w64 reads the program back (objdump, windres); unzip lists and unpacks the zip.
need step:61-windows-package

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "windows package: $*" >&2
    exit 1
}

# The two checkouts are clones of HEAD at different paths, the second as a
# Windows checkout makes it; each is built from nothing with the README's
# command, with SOURCE_DATE_EPOCH from the last commit. The second build runs
# in another time zone (13 hours east, no tzdata needed) and with another umask.
package_command=$(readme_command mingw-package)
[ -n "$package_command" ] || fail "the README has no mingw-package command"
checkout_twice "$scratch/one" "$scratch/another"
first=$checkout_one
second=$checkout_two
build_in() {
    local checkout=$1 zone=$2 mask=$3
    echo "+ (cd $checkout && umask $mask && TZ=$zone $package_command)"
    (cd "$checkout" && umask "$mask" && TZ=$zone bash -c "$package_command") >"$scratch/build.log" 2>&1 ||
        { cat "$scratch/build.log" >&2; fail "the mingw-package workflow failed in $checkout"; }
}
build_in "$first" UTC0 022
build_in "$second" XST-13 077

build=$first/build/mingw
zips=("$build"/quillorn-*-win64.zip)
[ ${#zips[@]} -eq 1 ] && [ -f "${zips[0]}" ] || fail "expected one zip in build/mingw, found: ${zips[*]}"
zip=${zips[0]}
for file in quillorn.exe "${zip##*/}"; do
    cmp "$build/$file" "$second/build/mingw/$file" || fail "$file differs between the two builds"
done
echo "windows package: quillorn.exe and ${zip##*/} are the same bytes in both checkouts"

cache() { sed -n "s/^$1:STATIC=//p" "$build/CMakeCache.txt"; }
version=$(cache CMAKE_PROJECT_VERSION)
description=$(cache CMAKE_PROJECT_DESCRIPTION)

# The program and its three texts at the root, nothing else; each text is its
# source with every line ending in CR LF: the Windows users' README with the
# version in it, the licence, and the page as mandoc renders it with the
# stylesheet put in after mandoc's own.
unzip -Z1 "$zip" >"$scratch/list"
printf '%s\n' LICENSE.txt README.txt quillorn.exe quillorn.html | diff -u - "$scratch/list" ||
    fail "the zip holds other files than quillorn.exe, quillorn.html, README.txt and LICENSE.txt"
unpacked=$scratch/unpacked
unzip -q -d "$unpacked" "$zip"
crlf() { tr -d '\r' | sed 's/$/\r/'; }
sed "s/@PROJECT_VERSION@/$version/g" "$first/doc/windows/README.txt" | crlf | cmp - "$unpacked/README.txt" ||
    fail "README.txt is not doc/windows/README.txt with version $version in CR LF"
crlf <"$first/LICENSE" | cmp - "$unpacked/LICENSE.txt" || fail "LICENSE.txt is not LICENSE in CR LF"
mandoc -T html "$first/doc/windows/quillorn.1" |
    awk -v style="$first/doc/windows/manual.css" '
        $0 == "</head>" { print "<style>"; while ((getline line <style) > 0) print line; print "</style>" }
        { print }' | crlf | cmp - "$unpacked/quillorn.html" ||
    fail "quillorn.html is not doc/windows/quillorn.1 through mandoc -T html with doc/windows/manual.css, in CR LF"
# The README speaks of the zip's files by the names they have there.
while read -r file; do
    grep -qF "$file" "$unpacked/README.txt" || fail "README.txt does not name $file"
done <"$scratch/list"

# Both programs, the built one and the stripped one in the zip, are stamped with
# the last commit's time, need no DLL beyond those every Windows has, and carry
# the version resource, with the project's version (the one the banner prints).
epoch=$(git -C "$first" log -1 --format=%ct)
stamp=$(TZ=UTC0 LC_ALL=C date -d "@$epoch" '+%a %b %e %H:%M:%S %Y')
[ "${zip##*/}" = "quillorn-$version-win64.zip" ] || fail "the zip is ${zip##*/}, the version $version"
numbers="${version%%.*}, $((10#${version#*.})), 0, 0"
copyright=$(grep -m 1 '^Copyright' "$first/LICENSE")
cat >"$scratch/resource" <<EOF

/* Type: version

   Name: 1.  */
LANGUAGE 9, 1

1 VERSIONINFO
 FILEVERSION $numbers
 PRODUCTVERSION $numbers
 FILEFLAGSMASK 0x3f
 FILEOS 0x40004
 FILETYPE 0x1
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904B0"
    BEGIN
      VALUE "CompanyName", "The QUILLORN developers"
      VALUE "FileDescription", "QUILLORN: $description"
      VALUE "FileVersion", "$version"
      VALUE "InternalName", "quillorn"
      VALUE "LegalCopyright", "$copyright"
      VALUE "OriginalFilename", "quillorn.exe"
      VALUE "ProductName", "QUILLORN"
      VALUE "ProductVersion", "$version"
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
EOF
# The zip's program is the build's, stripped (which stamps it again).
SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$scratch/stripped.exe" "$build/quillorn.exe"
cmp "$scratch/stripped.exe" "$unpacked/quillorn.exe" || fail "the zip's quillorn.exe is not the build's, stripped"
for exe in "$build/quillorn.exe" "$unpacked/quillorn.exe"; do
    TZ=UTC0 x86_64-w64-mingw32-objdump -p "$exe" >"$scratch/headers"
    found=$(sed -n 's/^Time\/Date\t*//p' "$scratch/headers")
    [ "$found" = "$stamp" ] || fail "$exe is stamped '$found', the last commit '$stamp'"
    imports=$(sed -n 's/^\tDLL Name: //p' "$scratch/headers" | sort | tr '\n' ' ')
    [ "$imports" = "KERNEL32.dll msvcrt.dll " ] || fail "$exe imports $imports"
    x86_64-w64-mingw32-windres -J coff -i "$exe" -O rc | diff -u "$scratch/resource" - ||
        fail "$exe carries another version resource"
done

# The zip's files are a component of their own: cmake --install still lays out
# the program, its page and the documents as on every other system, and nothing more.
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
(cd "$scratch/prefix" && find . -type f | LC_ALL=C sort) >"$scratch/installed"
printf '%s\n' ./bin/quillorn.exe ./share/doc/quillorn/LICENSE ./share/doc/quillorn/NEWS.md \
    ./share/doc/quillorn/README.md ./share/man/man1/quillorn.1 | diff -u - "$scratch/installed" ||
    fail "cmake --install lays out other files than the program, its page and its documents"
echo "windows package: ${zip##*/} holds its four files, the text in CR LF, and quillorn.exe $version with its version resource"
