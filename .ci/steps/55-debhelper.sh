#!/usr/bin/env bash
# CI: a Debian packager's own debhelper build of the source tarball: upstream's install leaves Debian's files alone, and lintian finds nothing but the scratch change log's own.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:55-debhelper

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "debhelper: $*" >&2
    exit 1
}

# The tarball of the last commit that .ci/steps/53-tarball.sh made and
# checked; made here only when it is missing or of another commit.
built release >/dev/null
version=$(project_version build/release)
tarball=build/release/quillorn-$version.tar.gz
if [ ! -f "$tarball" ] || [ "$(gzip -dc "$tarball" | git get-tar-commit-id)" != "$(git rev-parse HEAD)" ]; then
    cmake --build build/release --target package_source >/dev/null
fi
cp "$tarball" "$scratch/quillorn_$version.orig.tar.gz"
tar -xzf "$scratch/quillorn_$version.orig.tar.gz" -C "$scratch"
tree=$scratch/quillorn-$version

# The debian/ directory a packager writes, as plain as debhelper allows.
mkdir -p "$tree/debian/source"
echo '3.0 (quilt)' >"$tree/debian/source/format"
cat >"$tree/debian/control" <<'EOF'
Source: quillorn
Section: utils
Priority: optional
Maintainer: A Packager <packager@example.net>
Build-Depends: debhelper-compat (= 13), cmake, ninja-build, libgtest-dev
Standards-Version: 4.6.2
Homepage: https://quillorn.example.org/
Rules-Requires-Root: no

Package: quillorn
Architecture: any
Depends: ${shlibs:Depends}, ${misc:Depends}
Description: sorted, duplicate-free word lists from any text
 quillorn reads a text and writes its words sorted without regard to case,
 one of each group of words that are equal ignoring case, one word a line.
EOF
# After upstream's install and before debhelper adds Debian's files, the
# package's doc directory must hold no file by the names Debian's take.
cat >"$tree/debian/rules" <<'EOF'
#!/usr/bin/make -f
export DEB_BUILD_MAINT_OPTIONS = hardening=+all

%:
	dh $@ --buildsystem=cmake+ninja

execute_after_dh_auto_install:
	! ls debian/quillorn/usr/share/doc/quillorn | grep -E '^(changelog|copyright)'
EOF
chmod +x "$tree/debian/rules"
cat >"$tree/debian/changelog" <<EOF
quillorn ($version-1) unstable; urgency=medium

  * A scratch package of the upstream tarball.

 -- A Packager <packager@example.net>  Thu, 24 Dec 2026 12:00:00 +0000
EOF
# Upstream's copyright with a paragraph for debian/, so that the two can't be taken for each other.
awk 'previous == "" && $0 == "License: Expat" && !done {
         print "Files: debian/*"; print "Copyright: 2026 A Packager <packager@example.net>"
         print "License: Expat"; print ""; done = 1 }
     { print; previous = $0 }' cmake/debian/copyright >"$tree/debian/copyright"

echo "+ dpkg-buildpackage -us -uc -b in $tree"
(cd "$tree" && dpkg-buildpackage -us -uc -b) >"$scratch/build.log" 2>&1 ||
    { tail -n 60 "$scratch/build.log"; fail "dpkg-buildpackage failed"; }

deb=$scratch/quillorn_$version-1_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "no $deb"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $NF }' | LC_ALL=C sort >"$scratch/files"
printf '%s\n' ./usr/bin/quillorn ./usr/share/doc/quillorn/LICENSE ./usr/share/doc/quillorn/NEWS.md.gz \
    ./usr/share/doc/quillorn/README.md.gz ./usr/share/doc/quillorn/changelog.Debian.gz \
    ./usr/share/doc/quillorn/copyright ./usr/share/man/man1/quillorn.1.gz | diff -u - "$scratch/files" ||
    fail "the packager's .deb holds other files than upstream's install and Debian's own"
root=$scratch/root
dpkg -x "$deb" "$root"
cmp "$tree/debian/copyright" "$root/usr/share/doc/quillorn/copyright" || fail "the copyright is not debian/copyright"
gzip -dc "$root/usr/share/doc/quillorn/changelog.Debian.gz" | cmp - "$tree/debian/changelog" ||
    fail "changelog.Debian.gz is not debian/changelog"

# A first upload closes an ITP bug, which the scratch change log can't; that tag alone is allowed.
lintian --pedantic -I -E "$scratch"/quillorn_*.changes >"$scratch/lintian" 2>/dev/null || true
cat "$scratch/lintian"
if grep -E '^[EW]: ' "$scratch/lintian" | grep -v ' initial-upload-closes-no-bugs ' >/dev/null; then
    fail "lintian reports errors or warnings"
fi
echo "debhelper: ${deb##*/} built from the tarball, upstream's files beside Debian's, lintian clean"
