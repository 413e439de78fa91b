#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Remakes every file of assets/ from the programs in tools/: the five pictures
# (make_pictures), the pick sound (make_pick_wav) and the tune (make_bgm.sh, with lame);
# and the desktop icon in packaging/icons/ (make_icon).
# Usage: tools/make_assets.sh [BUILD_DIR]   (default build/release, configured if new)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
case "$build" in /*) ;; *) build="$(pwd)/$build" ;; esac

if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target make_pictures make_pick_wav make_bgm make_icon

mkdir -p "$root/assets"
"$build/tools/make_pictures" "$root/assets"
"$build/tools/make_pick_wav" "$root/assets/pick.wav"
echo "make_pick_wav: wrote $root/assets/pick.wav"
mkdir -p "$root/packaging/icons"
"$build/tools/make_icon" "$root/packaging/icons"
"$root/tools/make_bgm.sh" "$build/tools/make_bgm"
