#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the small MP3 files that the music player's tests play (tests/audio/mp3/data/).
# Run once by hand when a fixture must change; needs sox, lame and python3, the tests
# themselves need none of them. The layer I frames come from the CC0 decoder vectors.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
vectors=${1:-$here/../../../shared/testdata/mp3}
data=$here/data
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$data"

# Two tones, 440 Hz left and 660 Hz right, so that a swapped or copied channel shows.
sox -n -r 44100 -c 2 -b 16 "$work/stereo44.wav" synth 1.2 sine 440 sine 660 vol 0.5
sox -n -r 44100 -c 1 -b 16 "$work/mono44.wav" synth 0.6 sine 523 vol 0.5
sox -n -r 22050 -c 2 -b 16 "$work/stereo22.wav" synth 0.6 sine 330 sine 550 vol 0.5

# -t: no LAME tag frame, so every frame carries the tone.
lame --quiet -t --resample 44.1 -m s -b 128 "$work/stereo44.wav" "$data/tone_stereo_1152.mp3"
lame --quiet -t --resample 44.1 -m m -b 64 "$work/mono44.wav" "$data/tone_mono_1152.mp3"
lame --quiet -t --resample 22.05 -m s -b 64 "$work/stereo22.wav" "$data/tone_stereo_576.mp3"
install -m 644 "$vectors/l1-fl4.bit" "$data/layer1_mono_384.mp3"
install -m 644 "$vectors/LICENSE.minimp3-repo-CC0" "$data/LICENSE.layer1-CC0"

# Frames without the bit reservoir stand on their own and can be spliced freely.
lame --quiet -t --nores --resample 44.1 -m s -b 128 "$work/stereo44.wav" "$work/nores1152.mp3"
lame --quiet -t --nores --resample 22.05 -m s -b 64 "$work/stereo22.wav" "$work/nores576.mp3"

: > "$data/empty.mp3"

python3 - "$data" "$work" <<'EOF'
import sys
data, work = sys.argv[1], sys.argv[2]

BITRATES = {  # (MPEG-1?, layer) -> kbit/s by index
    (True, 1): [0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
    (True, 2): [0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
    (True, 3): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (False, 1): [0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
    (False, 2): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
BITRATES[(False, 3)] = BITRATES[(False, 2)]
RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}

def frames(blob):
    """Cuts an MPEG audio stream into its frames; returns (bytes, samples) pairs."""
    out, pos = [], 0
    while pos + 4 <= len(blob):
        h = blob[pos:pos + 4]
        assert h[0] == 0xFF and (h[1] & 0xE0) == 0xE0, "lost sync at %d" % pos
        version = (h[1] >> 3) & 3
        layer = 4 - ((h[1] >> 1) & 3)
        mpeg1 = version == 3
        kbps = BITRATES[(mpeg1, layer)][h[2] >> 4]
        rate = RATES[version][(h[2] >> 2) & 3]
        pad = (h[2] >> 1) & 1
        if layer == 1:
            length, samples = (12 * kbps * 1000 // rate + pad) * 4, 384
        elif layer == 3 and not mpeg1:
            length, samples = 72 * kbps * 1000 // rate + pad, 576
        else:
            length, samples = 144 * kbps * 1000 // rate + pad, 1152
        out.append((blob[pos:pos + length], samples))
        pos += length
    return out

def read(path):
    with open(path, 'rb') as f:
        return f.read()

def write(name, blob):
    with open(data + '/' + name, 'wb') as f:
        f.write(blob)

pools = {
    384: [f for f, _ in frames(read(data + '/layer1_mono_384.mp3'))],
    576: [f for f, _ in frames(read(work + '/nores576.mp3'))],
    1152: [f for f, _ in frames(read(work + '/nores1152.mp3'))],
}
for n in pools:
    pools[n] = pools[n][2:]  # the encoders' first frames are near silence

# Mixed layers: walk the player's block arithmetic and put a 1152-sample frame where a
# block needs fewer than 128 pairs, so that the remainder exceeds 1024 pairs.
order, carry, big = [], 0, 0
used = {384: 0, 576: 0, 1152: 0}
while big < 4 and len(order) < 200:
    out = min(carry, 1024)
    carry -= out
    while out < 1024:
        need = 1024 - out
        if need < 128:
            length = 1152
        elif need > 700 and used[576] <= used[384]:
            length = 576
        else:
            length = 384
        order.append(pools[length][used[length] % len(pools[length])])
        used[length] += 1
        take = min(length, need)
        out += take
        carry = length - take
    if carry > 1024:
        big += 1
write('mixed_layers.mp3', b''.join(order))

# Text in front of the first frame: no byte 0xFF in it, so the decoder only loses sync.
tone = read(data + '/tone_stereo_1152.mp3')
junk = (b'This is not MPEG audio. ' * 40)[:960]
write('junk_then_tone.mp3', junk + tone)

# Damage inside the tune: zero a stretch across the header of the tenth frame.
cut = frames(tone)
start = sum(len(f) for f, _ in cut[:10]) - 40
damaged = bytearray(tone)
damaged[start:start + 200] = bytes(200)
write('damaged_middle.mp3', bytes(damaged))
EOF
ls -l "$data"
