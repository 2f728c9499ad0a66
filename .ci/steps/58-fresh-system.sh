#!/usr/bin/env bash
# CI: a fresh Debian bookworm minbase system with only the packages the README names runs the README's two commands.
set -euo pipefail
cd "$(dirname "$0")/../.."
. .ci/lib.sh

need step:58-fresh-system

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

fail() {
    echo "fresh system: $*" >&2
    exit 1
}

# The packages the README names before its NAME command: the words in
# backquotes there that are packages of cmake/packages.txt, sorted.
readme_packages() {
    local known
    known=$(sed -n 's/^[a-z]* [^:]*: *//p' cmake/packages.txt | tr ' ' '\n' | grep -v ':' | sort -u)
    awk -v marker="<!-- ci: $1 command -->" '$0 == marker { exit } { print }' README.md |
        { grep -o '`[^`]*`' || true; } | tr -d '`' | sort -u | comm -12 - <(echo "$known")
}
# Those the command needs: the release preset's for the run command, and the
# debug preset's as well, whose workflow it is, for the test command.
packages_of preset:release | tr ' ' '\n' | sort -u >"$scratch/run"
packages_of preset:release preset:debug | tr ' ' '\n' | sort -u >"$scratch/test"
for name in run test; do
    readme_packages "$name" | diff -u --label "named in the README before its $name command" \
        --label "needed by it (cmake/packages.txt)" - "$scratch/$name" ||
        fail "the README names other packages for its $name command than it needs"
done
mapfile -t packages <"$scratch/test"

# The machine's own Debian mirror, as its apt sources give it: the first one of bookworm.
mirror=$(
    {
        awk '$1 == "deb" { for (i = 2; i < NF; i++) if ($i ~ /^[a-z+]+:\/\//) { if ($(i + 1) == "bookworm") print $i; break } }' \
            /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null || true
        for sources in /etc/apt/sources.list.d/*.sources; do
            [ -e "$sources" ] || continue
            awk 'BEGIN { RS = "" }
                 !/(^|\n)Enabled: *no/ && /(^|\n)Suites:([^\n]* )?bookworm( |\n|$)/ && match($0, /(^|\n)URIs: *[^ \n]+/) {
                     uri = substr($0, RSTART, RLENGTH); sub(/.*URIs: */, "", uri); print uri }' "$sources"
        done
    } | head -n 1
)
[ -n "$mirror" ] || fail "no apt source of this machine gives a mirror of bookworm"

# The tree as committed, and the README's commands, run as root in the new
# system while mmdebstrap's hook runs, with /proc, /sys and /dev mounted.
run_command=$(readme_command run)
test_command=$(readme_command test)
[ -n "$run_command" ] && [ -n "$test_command" ] || fail "the README has no run or no test command"
git archive --prefix=quillorn/ HEAD >"$scratch/tree.tar"
printf '%s\n' 'set -e' 'cd /root/quillorn' "echo '+ $run_command'" "$run_command" \
    "echo '+ $test_command'" "$test_command" >"$scratch/readme.sh"
printf '%s\n' 'set -eu' "tar -xf '$scratch/tree.tar' -C \"\$1/root\"" \
    "cp '$scratch/readme.sh' \"\$1/root/readme.sh\"" \
    'chroot "$1" env -i HOME=/root PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin sh /root/readme.sh' \
    >"$scratch/hook.sh"
echo "fresh system: bookworm minbase from $mirror with ${packages[*]}"
start=$SECONDS
mmdebstrap --variant=minbase --mode=root --format=directory \
    --aptopt='APT::Install-Recommends "false"' --include="$(IFS=,; echo "${packages[*]}")" \
    --customize-hook="sh '$scratch/hook.sh' \"\$1\"" \
    bookworm "$scratch/root" "$mirror" >"$scratch/log" 2>&1 ||
    { tail -n 60 "$scratch/log"; fail "the README's commands failed in the fresh system"; }
grep -E '^(\+ |[0-9]+% tests passed|Total Test time)' "$scratch/log" || true
echo "fresh system: the README's run and test commands passed on bookworm minbase with only ${packages[*]} ($((SECONDS - start)) s)"
