#!/usr/bin/env bash
# CI: the .deb, the release programs (x86-64 and aarch64) and the source tarball come out byte-identical from two checkouts at different paths, on different file systems and under different umasks, one made as Windows makes it.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:54-reproducible

# The first checkout goes on another file system where there is one (tmpfs
# lists a directory and sizes it otherwise than ext4 does).
scratch=$(mktemp -d)
other=$( { [ -d /dev/shm ] && [ -w /dev/shm ] && mktemp -d /dev/shm/quillorn.XXXXXX; } || mktemp -d)
trap 'rm -rf "$scratch" "$other"' EXIT
checkout_twice "$other" "$scratch"
echo "checkouts: $checkout_one ($(stat -f -c %T "$checkout_one")), $checkout_two ($(stat -f -c %T "$checkout_two"))"
echo "SOURCE_DATE_EPOCH=$SOURCE_DATE_EPOCH ($(date -u -d "@$SOURCE_DATE_EPOCH" '+%F %T'))"

# Under core.autocrlf=true every file still has the bytes of the other
# checkout, so the CI scripts run there as they do here.
diff -r --exclude=.git "$checkout_one" "$checkout_two" >/dev/null ||
    { echo "a checkout with core.autocrlf=true has other bytes" >&2; exit 1; }
(cd "$checkout_two" && bash .ci/steps/52-format.sh >/dev/null) ||
    { echo "the CI scripts fail in a checkout with core.autocrlf=true" >&2; exit 1; }
echo "core.autocrlf=true: the same bytes, and the CI scripts run"

# The second is built with another umask, which must not reach the modes packed.
for checkout in "$checkout_one" "$checkout_two"; do
    (
        cd "$checkout"
        [ "$checkout" = "$checkout_one" ] || umask 077
        cmake --workflow --preset deb >/dev/null
        cmake --preset release >/dev/null
        cmake --build build/release --target quillorn package_source >/dev/null
        cmake --workflow --preset release-aarch64 >/dev/null
    )
done

different=0
version=$(project_version "$checkout_one/build/release")
for artefact in "build/deb/quillorn_${version}_$(dpkg --print-architecture).deb" build/release/quillorn \
    "build/release/quillorn-$version.tar.gz" build/release-aarch64/quillorn; do
    one=$checkout_one/$artefact two=$checkout_two/$artefact
    if cmp "$one" "$two"; then
        echo "reproducible: $artefact, $(wc -c <"$one") bytes, sha256 $(sha256sum "$one" | cut -c1-16)..."
    else
        echo "not reproducible: $artefact" >&2
        different=1
    fi
done
[ "$different" -eq 0 ]
