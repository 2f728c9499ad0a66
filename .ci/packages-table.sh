#!/usr/bin/env bash
# Makes CONTRIBUTING.md's packages table from cmake/packages.txt: prints it, writes it in (--write) or checks it is there (--check).
set -euo pipefail
cd "$(dirname "$0")/.."
. .ci/lib.sh

begin='<!-- packages: made by .ci/packages-table.sh from cmake/packages.txt -->'
end='<!-- packages: end -->'

# The text between the markers: a row for each preset line, then the command for the whole CI.
table() {
    echo "$begin"
    echo 'Each preset needs these Debian packages (a workflow, such as `test` or `slow`,'
    echo 'those of its configure preset); one that is missing stops the configure with a'
    echo 'message that names it, and every other one the preset lacks, in one command:'
    echo
    echo '| preset | packages |'
    echo '|---|---|'
    awk '/^preset / {
        colon = index($0, ":")
        n = split(substr($0, 8, colon - 8), names, " ")
        m = split(substr($0, colon + 1), packages, " ")
        row = ""; for (i = 1; i <= n; i++) row = row (i > 1 ? ", " : "") "`" names[i] "`"
        row = row " | "; for (i = 1; i <= m; i++) row = row (i > 1 ? ", " : "") "`" packages[i] "`"
        print "| " row " |"
    }' cmake/packages.txt
    local entries=(preset:debug) step name
    for step in .ci/steps/*.sh; do
        name=${step##*/}
        entries+=("step:${name%.sh}")
    done
    echo
    echo "The whole CI, \`.ci/run\`, needs these, the presets' among them; run as root it"
    echo 'installs them itself, and to a normal user it names every one missing in one'
    echo 'message before it runs anything:'
    echo
    packages_of "${entries[@]}" | fold -s -w 72 | sed 's/ *$//; 1s/^/    sudo apt-get install /; 2,$s/^/        /; $!s/$/ \\/'
    echo "$end"
}

# CONTRIBUTING.md with the text between the markers put in place of what is there.
replaced() {
    awk -v begin="$begin" -v end="$end" -v table="$1" '
        $0 == begin { print table; skip = 1; found++; next }
        $0 == end { skip = 0; next }
        !skip { print }
        END { if (found != 1) { print "CONTRIBUTING.md has no line " begin > "/dev/stderr"; exit 1 } }
    ' CONTRIBUTING.md
}

case "${1:-}" in
'') table ;;
--write)
    new=$(replaced "$(table)")
    printf '%s\n' "$new" >CONTRIBUTING.md
    ;;
--check)
    replaced "$(table)" | diff -u --label CONTRIBUTING.md --label 'made of cmake/packages.txt' CONTRIBUTING.md - ;;
*)
    echo "usage: .ci/packages-table.sh [--write | --check]" >&2
    exit 2
    ;;
esac
