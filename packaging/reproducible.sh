#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Checks that two builds of the committed HEAD give the same bytes: two clean clones in
# two folders of different names and depths, built one after the other (so at two
# times, with files of other time stamps), each making the play preset's .deb and the
# browser site (build/web/site/). When anything differs, diffoscope shows where.
#
#   packaging/reproducible.sh [WORK_DIR]      (default: a new folder under /tmp, removed after)
#
# The browser's C libraries (web/libs.sh: zlib, libpng, libmad, MikMod from Debian's
# sources) take minutes to build. The first clone builds them unless TW_WEB_LIBS_WORK
# names a work folder of web/libs.sh (WORK_DIR: its sources, builds and prefix/) that
# has already built them from the same sources (CI passes a copy of the build/web/libs
# that its ./web.sh test made); the second clone always reuses the first's. So the check covers the libraries' use and the site built with them, not
# the libraries' own builds.
# Exit status 0 when both builds match; 1 when they differ or a build fails.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
source ./deps.sh
tw_install_deps release >/dev/null

say() { echo "reproducible: $*"; }
fail() { echo "reproducible: FAILED: $*" >&2; exit 1; }

if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    say "note: the work tree has changes that are not committed; the check builds HEAD ($(git rev-parse --short HEAD))"
fi
if [ $# -ge 1 ]; then
    work=$(realpath -m "$1")
    rm -rf "$work"
    mkdir -p "$work"
else
    work=$(mktemp -d /tmp/tw-reproducible-XXXXXX)
    trap 'rm -rf "$work"' EXIT
fi
libs_from=${TW_WEB_LIBS_WORK:-}
[ -z "$libs_from" ] || [ -f "$libs_from/prefix/libraries.txt" ] ||
    fail "TW_WEB_LIBS_WORK=$libs_from holds no libraries built by web/libs.sh"

# build_in FOLDER: clones HEAD into FOLDER and builds the package and the site there.
build_in() {
    local dir=$1 start=$SECONDS
    git clone -q --no-hardlinks "$root" "$dir"
    if [ -n "$libs_from" ]; then
        mkdir -p "$dir/build/web"
        cp -a "$libs_from" "$dir/build/web/libs"
    fi
    (
        cd "$dir"
        cmake --preset play >"$dir.log" 2>&1 &&
            cmake --build --preset play -j2 --target package >>"$dir.log" 2>&1 &&
            ./web.sh build >>"$dir.log" 2>&1
    ) || { tail -30 "$dir.log" >&2; fail "the build in $dir failed (log: $dir.log)"; }
    say "built in $dir ($((SECONDS - start)) s)"
}

build_in "$work/first/tumblerwerk"
libs_from=$work/first/tumblerwerk/build/web/libs
sleep 2  # a later second for anything that still read the clock
build_in "$work/second-build/in/a/deeper/folder/tumblerwerk"

one=$work/first/tumblerwerk/build
two=$work/second-build/in/a/deeper/folder/tumblerwerk/build
deb=$(cd "$one/play" && ls tumblerwerk_*.deb)
[ -f "$two/play/$deb" ] || fail "the second build made no $deb"

same=true
for pair in "play/$deb" "web/site"; do
    if [ -d "$one/$pair" ]; then
        (cd "$one/$pair" && find . -type f | sort | xargs sha256sum) >"$work/one.sums"
        (cd "$two/$pair" && find . -type f | sort | xargs sha256sum) >"$work/two.sums"
    else
        (cd "$one" && sha256sum "$pair") >"$work/one.sums"
        (cd "$two" && sha256sum "$pair") >"$work/two.sums"
    fi
    if cmp -s "$work/one.sums" "$work/two.sums"; then
        say "the same in both builds: $pair"
        sed 's/^/  /' "$work/one.sums"
    else
        same=false
        say "DIFFERENT: $pair"
        diff "$work/one.sums" "$work/two.sums" | sed 's/^/  /' || true
        diffoscope --no-progress --text - "$one/$pair" "$two/$pair" | head -200 || true
    fi
done
$same || fail "the two builds differ (above)"
say "the two builds are byte for byte the same"
