# Sourced. `require PACKAGE COMMAND...` makes sure that COMMAND succeeds: on Debian by installing PACKAGE, elsewhere by
# saying what is missing.

install_packages() {
    echo "Installing $*"
    local sudo=
    [ "$(id -u)" = 0 ] || sudo=sudo
    $sudo apt-get update -qq
    $sudo env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@"
}

require() {
    local package=$1
    shift
    "$@" > /dev/null 2>&1 && return
    if [ ! -f /etc/debian_version ]; then
        echo "Missing: what Debian calls $package. Install it and run this again." >&2
        exit 1
    fi
    install_packages "$package"
}

require_toolchain() {
    require g++ "${CXX:-c++}" --version
    require make make --version
    require cmake cmake --version
}

has_header() {
    echo "#include <$1>" | "${CXX:-c++}" -std=c++20 -E -x c++ -
}

jobs=$(getconf _NPROCESSORS_ONLN)
