#!/bin/bash
# Installs the Debian packages Tumblerwerk needs to build, run and test, if missing.
# Sourced by play.sh and test.sh; runs apt-get (as root, or through sudo).
tw_install_deps() {
    local packages=(cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libmad0-dev
                    libmikmod-dev libsdl2-dev "$@")
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}
