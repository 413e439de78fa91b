#!/bin/bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the synthesised seeds of the fuzz corpora (the files named below in
# corpus/fuzz_png/ and corpus/fuzz_wav/); the other seeds are copies (see README.md).
# Run once by hand when a seed must change; needs python3 only.
set -euo pipefail

corpus=$(cd "$(dirname "$0")" && pwd)/corpus
python3 - "$corpus" <<'PY'
import struct, sys, zlib

corpus = sys.argv[1]

def put(name, data):
    with open(f"{corpus}/{name}", "wb") as f:
        f.write(data)

# --- WAV: valid files of the kinds MikMod reads, and near-valid ones it must refuse.
def chunk(tag, body, pad=True):
    out = tag + struct.pack("<I", len(body)) + body
    return out + (b"\0" if pad and len(body) % 2 else b"")

def fmt(channels, rate, bits, extra=b""):
    align = channels * bits // 8
    return chunk(b"fmt ", struct.pack("<HHIIHH", 1, channels, rate, rate * align, align, bits) + extra)

def riff(*chunks):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body)) + body

def ramp16(n, step=397):
    return b"".join(struct.pack("<h", ((i * step) % 65536) - 32768) for i in range(n))

ramp8 = bytes((i * 7) % 256 for i in range(301))  # odd length: a pad byte follows
put("fuzz_wav/mono8_11025_odd.wav", riff(fmt(1, 11025, 8), chunk(b"data", ramp8)))
put("fuzz_wav/mono16_fmt18_list.wav",
    riff(fmt(1, 22050, 16, b"\0\0"), chunk(b"LIST", b"INFOISFT\x06\0\0\0tw\0\0\0\0"),
         chunk(b"data", ramp16(200))))
put("fuzz_wav/mono16_fact_8000.wav",
    riff(fmt(1, 8000, 16), chunk(b"fact", struct.pack("<I", 150)), chunk(b"data", ramp16(150))))
put("fuzz_wav/stereo16_refused.wav", riff(fmt(2, 44100, 16), chunk(b"data", ramp16(128))))
put("fuzz_wav/data_past_end.wav",
    riff(fmt(1, 44100, 16)) + b"data" + struct.pack("<I", 10000) + ramp16(50))
put("fuzz_wav/no_channels.wav", riff(fmt(0, 44100, 16), chunk(b"data", ramp16(64))))
put("fuzz_wav/header_cut.wav", riff(fmt(1, 44100, 16))[:30])

# --- PNG: a one-pixel RGBA picture, one too wide to load, and a cut-off file.
def png_chunk(tag, body):
    return struct.pack(">I", len(body)) + tag + body + struct.pack(">I", zlib.crc32(tag + body))

def png(width, height, colour_type, rows):
    ihdr = struct.pack(">IIBBBBB", width, height, 8, colour_type, 0, 0, 0)
    raw = b"".join(b"\0" + row for row in rows)
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) +
            png_chunk(b"IDAT", zlib.compress(raw, 9)) + png_chunk(b"IEND", b""))

put("fuzz_png/rgba_1x1.png", png(1, 1, 6, [bytes([200, 100, 50, 128])]))
put("fuzz_png/grey_513x1_too_wide.png", png(513, 1, 0, [bytes(range(256)) * 2 + b"\x7f"]))
ramp = png(16, 16, 2, [bytes((x * 16 + y) % 256 for x in range(48)) for y in range(16)])
put("fuzz_png/rgb_16x16_cut_in_idat.png", ramp[: len(ramp) - 30])
PY
