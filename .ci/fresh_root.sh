#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Tries the game where nothing is installed, on a brand-new Debian 12 root (usage below).
usage() {
    cat <<'END_OF_USAGE'
Tries the game where nothing is installed: on a brand-new Debian 12 root made by
../shared/tools/fresh-debian.sh (which clones the committed HEAD: commit first).
  .ci/fresh_root.sh play       ./play.sh --headless --max-frames 60 draws the title
  .ci/fresh_root.sh test       TW_PRESETS=release ./test.sh passes
  .ci/fresh_root.sh ci OUT     CI's run, one root for it all: the play command as
                               above, then the test command whole (./test.sh: the
                               three builds' suites and the browser's), then the
                               .deb; copies into OUT what the later steps use (the
                               .deb, its manual page, the browser's C libraries)
  .ci/fresh_root.sh deb FILE   the .deb installs with its dependencies, passes
                               desktop-file-validate and appstreamcli validate, runs
                               from an ordinary user's PATH (/usr/games), has its
                               manual page, and leaves no file when removed
Exit status 0 when the check passed; its failure is named on the last line.
END_OF_USAGE
}
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

fail() { echo "fresh root: FAILED: $*" >&2; exit 1; }
tumblerwerk_version() { /usr/games/tumblerwerk --version; }

# The game's output of a headless run (exit status, standard error, trace) shows the
# title: nothing failed to load, and a frame covering the whole screen was shown.
title_shown() {  # title_shown STATUS ERR_FILE TRACE_FILE
    [ "$1" = 0 ] || { cat "$2" >&2; fail "the game ended with exit status $1"; }
    if grep -q "load failed" "$2"; then cat "$2" >&2; fail "an asset did not load"; fi
    grep -q "^sprite .* xy=[0-9]*,0,480,272$" "$3" || fail "no sprite reached the screen's right edge"
    grep -q "^flip " "$3" || fail "no frame was shown"
    echo "fresh root: the title was drawn ($(grep -c '^sprite' "$3") sprites, $(grep -c '^flip' "$3") frames)"
}

# Shell lines that make a new root trust the certificate authorities this machine trusts
# beyond Debian's own (a network that inspects TLS brings its own authority): npm then
# reaches its registry from inside the root as it does from here.
host_authorities() {
    local crt
    for crt in /usr/local/share/ca-certificates/*.crt; do
        [ -f "$crt" ] || continue
        printf "cat > '/usr/local/share/ca-certificates/%s' <<'END_OF_CERTIFICATE'\n%s\nEND_OF_CERTIFICATE\n" \
            "$(basename "$crt")" "$(cat "$crt")"
    done
    printf 'update-ca-certificates >/dev/null 2>&1 || true\n'
}

# The tool that makes the roots: beside the project's folder, as on every machine of ours.
fresh_debian() {
    local tool
    tool=$(cd "$here/../.." && pwd)/shared/tools/fresh-debian.sh
    [ -f "$tool" ] || fail "$tool is missing: it makes the brand-new Debian roots"
    echo "$tool"
}

case ${1:-} in
play)
    tool=$(fresh_debian)
    cd "$here/.." && bash "$tool" 'bash .ci/fresh_root.sh inside-play'
    ;;
test)
    tool=$(fresh_debian)
    cd "$here/.." && bash "$tool" "$(host_authorities)
TW_PRESETS=release ./test.sh"
    ;;
ci)
    [ $# = 2 ] || fail "usage: fresh_root.sh ci OUT_DIR"
    out=$(realpath -m "$2")
    rm -rf "$out"
    mkdir -p "$out"
    tool=$(fresh_debian)
    # The root is kept (KEEP=1) for what is copied out of it, then removed here: the
    # new one of the roots' folder is this run's.
    roots=${TW_FRESH_DIR:-/tmp/tw-fresh-debian}
    mkdir -p "$roots"
    before=$(ls -d "$roots"/root.* 2>/dev/null || true)
    status=0
    (cd "$here/.." && KEEP=1 bash "$tool" "$(host_authorities)
bash .ci/fresh_root.sh inside-ci") || status=$?
    root=""
    for candidate in "$roots"/root.*; do
        [ -d "$candidate" ] && ! grep -qxF "$candidate" <<<"$before" && root=$candidate
    done
    [ -n "$root" ] || fail "the root was not kept"
    if [ "$status" = 0 ]; then
        build=$root/home/tw/build
        cp "$build"/release/tumblerwerk_*.deb "$build/release/packaging/tumblerwerk.6" "$out/" &&
            cp -a "$build/web/libs" "$out/web-libs" || status=1
    fi
    rm -rf "$root"
    [ "$status" = 0 ] || fail "the run on the new root (exit status $status)"
    echo "fresh root: kept for the later steps: $(cd "$out" && echo *)"
    ;;
deb)
    [ $# = 2 ] && [ -f "$2" ] || fail "usage: fresh_root.sh deb FILE.deb (a built package)"
    tool=$(fresh_debian)
    # fresh-debian.sh brings a git checkout into the root: a throw-away one that holds
    # the package and this script.
    carrier=$(mktemp -d)
    trap 'rm -rf "$carrier"' EXIT
    cp "$2" "$here/fresh_root.sh" "$carrier/"
    git -C "$carrier" init -q
    git -C "$carrier" add .
    git -C "$carrier" -c user.name=ci -c user.email=ci@localhost commit -q -m "the package to try"
    cd "$carrier" && bash "$tool" "bash fresh_root.sh inside-deb $(basename "$2")"
    ;;
inside-play)  # in the root, in the project's clone
    echo "fresh root: ./play.sh --headless --max-frames 60"
    status=0
    ./play.sh --headless --max-frames 60 --trace /tmp/play.trace 2>/tmp/play.err || status=$?
    title_shown "$status" /tmp/play.err /tmp/play.trace
    ;;
inside-ci)  # in the root, in the project's clone
    bash "$0" inside-play
    echo "fresh root: ./test.sh"
    ./test.sh
    echo "fresh root: the .deb (cmake --build --preset release --target package)"
    ./deps.sh package >/dev/null
    cmake --build --preset release --target package >/tmp/package.log 2>&1 || { cat /tmp/package.log >&2; fail "the .deb"; }
    ;;
inside-deb)  # in the root, beside the package
    deb=./$2
    export DEBIAN_FRONTEND=noninteractive
    echo "fresh root: apt-get install $deb"
    apt-get update -q >/dev/null
    apt-get install -y -q "$deb" >/tmp/install.log 2>&1 || { cat /tmp/install.log >&2; fail "apt-get install $deb"; }
    grep -o "^Setting up [^ ]*" /tmp/install.log | sed 's/^/  /' | head -5
    echo "  ... $(grep -c '^Setting up' /tmp/install.log) packages set up"
    dpkg-query -L tumblerwerk >/tmp/files

    command -v useradd >/dev/null || apt-get install -y -q passwd >/dev/null
    useradd --create-home --shell /bin/sh player
    # A game is in /usr/games, on the PATH of an ordinary user's login shell.
    found=$(runuser -l player -c 'command -v tumblerwerk') || true
    [ "$found" = /usr/games/tumblerwerk ] || fail "tumblerwerk is not on a user's PATH as /usr/games/tumblerwerk (found: '$found')"
    data=/usr/share/games/tumblerwerk
    [ "$(tumblerwerk_version)" = "Tumblerwerk $(dpkg-query -W -f='${Version}' tumblerwerk)" ] ||
        fail "tumblerwerk --version says '$(tumblerwerk_version)', the package is $(dpkg-query -W -f='${Version}' tumblerwerk)"
    grep -qx /usr/share/man/man6/tumblerwerk.6.gz /tmp/files || fail "no manual page in the package"
    for doc in copyright changelog.gz; do
        grep -qx "/usr/share/doc/tumblerwerk/$doc" /tmp/files || fail "no /usr/share/doc/tumblerwerk/$doc in the package"
    done
    before=$(ls -la --time-style=full-iso "$data")
    # In a folder of the user's and in one the user cannot write to.
    for folder in /tmp /; do
        echo "fresh root: tumblerwerk --headless --max-frames 60 --trace /tmp/t, as an ordinary user in $folder"
        rm -f /tmp/t
        status=0
        runuser -l player -c "cd $folder && tumblerwerk --headless --max-frames 60 --trace /tmp/t" \
            2>/tmp/run.err || status=$?
        title_shown "$status" /tmp/run.err /tmp/t
        [ "$(stat -c %U /tmp/t)" = player ] || fail "the trace is not the user's"
    done
    [ "$before" = "$(ls -la --time-style=full-iso "$data")" ] || fail "the runs changed $data"

    echo "fresh root: desktop-file-validate and appstreamcli validate"
    apt-get install -y -q --no-install-recommends desktop-file-utils appstream >/tmp/validators.log 2>&1 ||
        { cat /tmp/validators.log >&2; fail "apt-get install desktop-file-utils appstream"; }
    desktop=$(grep '^/usr/share/applications/.*\.desktop$' /tmp/files) || fail "no desktop entry in the package"
    metainfo=$(grep '^/usr/share/metainfo/.*\.metainfo\.xml$' /tmp/files) || fail "no AppStream metadata in the package"
    grep -q '^/usr/share/icons/hicolor/.*/apps/tumblerwerk\.png$' /tmp/files || fail "no icon in the package"
    desktop-file-validate "$desktop" || fail "desktop-file-validate $desktop"
    appstreamcli validate --no-net "$metainfo" || fail "appstreamcli validate $metainfo"

    echo "fresh root: apt-get remove tumblerwerk"
    apt-get remove -y -q tumblerwerk >/tmp/remove.log 2>&1 || { cat /tmp/remove.log >&2; fail "apt-get remove tumblerwerk"; }
    left=()
    while read -r path; do
        [ -e "$path" ] || continue
        # Folders that other packages share (/usr/share/icons/...) stay; none of ours may.
        if [ -d "$path" ]; then
            [ "$path" = "$data" ] && left+=("$path")
        else
            left+=("$path")
        fi
    done </tmp/files
    [ ${#left[@]} = 0 ] || fail "left after removal: ${left[*]}"
    state=$(dpkg-query -W -f='${db:Status-Status}' tumblerwerk 2>/dev/null || true)
    [ -z "$state" ] || [ "$state" = not-installed ] || fail "dpkg still has tumblerwerk ($state)"
    echo "fresh root: the package installed, validated, ran and left no file ($(wc -l </tmp/files) paths checked)"
    ;;
*)
    usage >&2
    exit 2
    ;;
esac
