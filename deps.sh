#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The Debian packages each use of Tumblerwerk needs, and tw_install_deps, which installs
# the missing ones (apt-get, as root or through sudo). play.sh and test.sh source it;
# run it to install for one use (usage below).

tw_deps_usage() {
    cat <<'END_OF_USAGE'
usage: deps.sh USE...
  ./deps.sh game      building and playing the game (play.sh)
  ./deps.sh test      the game and its tests (test.sh)
  ./deps.sh package   the game and building its .deb (the "package" target)
  ./deps.sh bench     the game and the benchmarks (the "bench" preset)
  ./deps.sh fuzz      the game and the libFuzzer targets (the "fuzz" preset)
  ./deps.sh release   the package and its checks: lintian, mandoc, diffoscope
  ./deps.sh web       building the browser edition (./web.sh build): emscripten
  ./deps.sh web-test  the browser edition and its tests (./web.sh test): chromium, npm
Every use but "game" also gets the game's packages. For emscripten, node, npm and
chromium, the Debian package is installed only when the command is missing (one from
elsewhere, such as a newer node with its own npm, is kept).
END_OF_USAGE
}

tw_packages() {
    case $1 in
        game) echo cmake ninja-build g++ pkg-config libpng-dev zlib1g-dev libmad0-dev libmikmod-dev libsdl2-dev libx11-dev ;;
        # GoogleTest; a virtual X server and xdotool for the window tests; mpg123 as the
        # tune's reference decoder; python3 for the soak's checks; mandoc for the manual
        # page's lint.
        test) echo libgtest-dev xvfb xauth xdotool mpg123 python3 mandoc ;;
        # CPack's .deb finds the package's dependencies with dpkg-shlibdeps and file.
        package) echo dpkg-dev file ;;
        # Google Benchmark and pixman, callgrind for the instruction counts, lame for the
        # second tune.
        bench) echo libbenchmark-dev libpixman-1-dev valgrind lame ;;
        fuzz) echo clang libclang-rt-14-dev ;;
        # The .deb, Debian's checker of it, the manual page's lint and diffoscope, which
        # shows where two builds differ (packaging/reproducible.sh).
        release) echo dpkg-dev file lintian mandoc diffoscope-minimal git ;;
        # What web/libs.sh unpacks, patches and builds the browser's C libraries with,
        # and emscripten, whose compiler runs on node. COMMAND:PACKAGE: the package only
        # for a missing command (tw_install_packages).
        web) echo make patch xz-utils bzip2 emcc:emscripten node:nodejs ;;
        # The browser tests drive Debian's chromium through puppeteer-core, which npm
        # installs (web.sh).
        web-test) echo "$(tw_packages web) chromium:chromium npm:npm" ;;
        *) echo "deps.sh: unknown use '$1' (game, test, package, bench, fuzz, release, web or web-test)" >&2; return 2 ;;
    esac
}

# tw_install_deps USE...: installs the packages of the game and of each use named.
tw_install_deps() {
    local packages=() use list
    for use in game "$@"; do
        list=$(tw_packages "$use") || return 2
        read -r -a list <<<"$list"
        packages+=("${list[@]}")
    done
    tw_install_packages "${packages[@]}"
}

# tw_install_packages PACKAGE...: installs the named Debian packages that are missing.
# COMMAND:PACKAGE installs PACKAGE only when COMMAND is not on the PATH: a node (and its
# npm) installed from elsewhere conflicts with Debian's nodejs and npm, so it is kept.
tw_install_packages() {
    local missing=() p
    for p in "$@"; do
        if [[ $p == *:* ]]; then
            command -v "${p%%:*}" >/dev/null 2>&1 && continue
            p=${p#*:}
        fi
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    $sudo apt-get update -q || return 1
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
}

# Run as a program: install for the uses named.
if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -euo pipefail
    [ $# -gt 0 ] || { tw_deps_usage >&2; exit 2; }
    tw_install_deps "$@"
fi
