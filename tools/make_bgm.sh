#!/bin/sh
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes assets/bgm.mp3: runs make_bgm (tools/make_bgm.cpp) to synthesise the tune as a WAV
# and encodes it with Debian's lame at fixed settings, so the same source gives the same bytes.
# Usage: tools/make_bgm.sh [path/to/make_bgm]   (without it, the program is compiled here)
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/assets/bgm.mp3"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

if ! command -v lame >/dev/null 2>&1; then
    echo "make_bgm: lame is missing (apt-get install -y lame)" >&2
    exit 1
fi

tool=${1:-}
if [ -z "$tool" ]; then
    # The program needs only the standard library, so it builds on its own.
    tool="$tmp/make_bgm"
    ${CXX:-c++} -std=c++20 -O2 "$root/tools/make_bgm.cpp" -o "$tool"
fi

"$tool" "$tmp/bgm.wav"

# -t: no Xing/Info frame (it would decode as 1152 samples of silence at every loop).
# CBR 128 kbit/s joint stereo, no ReplayGain scan, no ID3 tags: lame then writes
# ceil(n / 1152) + 1 frames for n samples and nothing else, which the tune's length and
# loop are built around (see the head of make_bgm.cpp).
lame --quiet -t --cbr -b 128 -m j -q 2 --noreplaygain "$tmp/bgm.wav" "$tmp/bgm.mp3"

mkdir -p "$root/assets"
mv "$tmp/bgm.mp3" "$out"
echo "make_bgm: wrote $out ($(wc -c <"$out") bytes)"
