# Shared by the CI scripts: installing missing packages, reading the README's commands.

# Installs the named Debian packages that are not installed yet, quietly.
need() {
    local missing=()
    for package in "$@"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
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
