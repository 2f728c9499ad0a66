# Shared by the CI scripts: installing missing packages, reading the README's commands, checking out twice.

# Installs the named Debian packages that are not installed yet, quietly; for
# a normal user, who can't, names them and the command to install them, and fails.
need() {
    local missing=() package
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "missing Debian packages: ${missing[*]}" >&2
        echo "install them with: sudo apt-get install ${missing[*]}" >&2
        return 1
    fi
    echo "installing: ${missing[*]}"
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
