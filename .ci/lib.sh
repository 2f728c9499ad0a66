# Shared by the CI scripts: installing missing packages, reading the README's commands, checking out twice.

# The packages of each ENTRY of cmake/packages.txt ("preset:NAME" or
# "step:NAME"), each package once, in the order first named; any other
# argument is a package's own name (musl-dev:arm64 among them). Fails on an
# entry the list lacks.
packages_of() {
    local list=/dev/null
    [[ " $* " != *" preset:"* && " $* " != *" step:"* ]] || list=$(dirname "${BASH_SOURCE[0]}")/../cmake/packages.txt
    awk -v wanted="$*" '
        function expand(item, depth,   n, i, parts) {
            if (item !~ /^(preset|step):/) { if (!(item in seen)) { seen[item] = 1; out = out " " item }; return }
            if (!(item in entry) || depth > 8) { print "cmake/packages.txt lists no " item > "/dev/stderr"; bad = 1; return }
            n = split(entry[item], parts, " ")
            for (i = 1; i <= n; i++) expand(parts[i], depth + 1)
        }
        /^(preset|step) / {
            colon = index($0, ":")
            n = split(substr($0, 1, colon - 1), names, " ")
            for (i = 2; i <= n; i++) entry[names[1] ":" names[i]] = substr($0, colon + 1)
        }
        END {
            n = split(wanted, items, " ")
            for (i = 1; i <= n; i++) expand(items[i], 0)
            if (bad) exit 1
            print substr(out, 2)
        }' "$list"
}

# Installs the packages of the named entries or packages (packages_of) that
# are not installed yet, quietly; for a normal user, who can't, names every
# one missing and the one command to install them, and fails. A package of
# another architecture (musl-dev:arm64) brings that architecture in first.
need() {
    local missing=() package packages
    packages=$(packages_of "$@") || return 1
    for package in $packages; do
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

# The project's version, as CMakeLists.txt gives it, from the configured BUILD directory.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# Brings the build of the preset NAME (whose workflow configures and builds it)
# up to date: a build an earlier step made is not configured again, and ninja
# builds nothing of it again.
built() {
    if [ -f "build/$1/build.ninja" ]; then
        cmake --build --preset "$1"
    else
        cmake --workflow --preset "$1"
    fi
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
