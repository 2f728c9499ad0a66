# Shared by the CI scripts: installing missing packages, reading the README's commands, checking out twice.

# Installs the named Debian packages that are not installed yet, quietly; for
# a normal user, who can't, names them and the command to install them, and fails.
# A package of another architecture (musl-dev:arm64) brings that architecture in first.
need() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local architectures=() architecture
    for package in "${missing[@]}"; do
        architecture=${package#*:}
        [ "$architecture" != "$package" ] && ! dpkg --print-foreign-architectures 2>/dev/null | grep -qx "$architecture" &&
            architectures+=("$architecture")
    done
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages: ${missing[*]}" >&2
        for architecture in "${architectures[@]}"; do
            echo "first add their architecture: sudo dpkg --add-architecture $architecture && sudo apt-get update" >&2
        done
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
    for architecture in "${architectures[@]}"; do
        dpkg --add-architecture "$architecture"
    done
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
}

# The command in the README's fenced block after the marker "<!-- ci: NAME command -->".
readme_command() {
    awk -v marker="<!-- ci: $1 command -->" '
        $0 == marker { found = 1; next }
        found && /^```/ { if (inside) exit; inside = 1; next }
        inside { print; exit }
    ' README.md
}

# Clones the last commit into DIR-ONE and DIR-TWO, at paths of different
# lengths, the second as a Windows checkout makes it (core.autocrlf=true), into
# $checkout_one and $checkout_two; exports SOURCE_DATE_EPOCH from that commit.
checkout_twice() {
    checkout_one=$1/quillorn
    checkout_two=$2/second-checkout/at/a/longer/path/quillorn
    git clone -q --no-local . "$checkout_one"
    git -c core.autocrlf=true clone -q --no-local . "$checkout_two"
    SOURCE_DATE_EPOCH=$(git log -1 --format=%ct)
    export SOURCE_DATE_EPOCH
}
