// SPDX-License-Identifier: GPL-2.0-or-later
// The ring of sound that the page shares with its worklet when it may share memory
// (a cross-origin isolated page): the console's mixed periods are written into it on
// the page's thread and played from it on the audio thread, with no message between
// them. One SharedArrayBuffer: two counters, then CAPACITY stereo pairs of 16 bits.
// The page alone moves WRITTEN, the worklet alone PLAYED; each reads the other's with
// Atomics, and a pair's samples are in the ring before WRITTEN counts it. The counters
// are 32-bit and wrap after some 13 hours of sound: only their difference is used,
// and CAPACITY divides 2^32.
// (web/audio_worklet.js plays from it; web/sound.js writes into it.)

export const CAPACITY = 32768;  // pairs (0.74 s at 44.1 kHz): far above any queue
export const WRITTEN = 0, PLAYED = 1;  // the counters' places in `head`
const HEAD_BYTES = 8;

// The views of a ring over `buffer`: head (the counters) and data (the pairs).
export function ringViews(buffer) {
  return { head: new Int32Array(buffer, 0, 2), data: new Int16Array(buffer, HEAD_BYTES, CAPACITY * 2) };
}

// A new ring, and its writer: write(source, from, count) copies `count` pairs from the
// 16-bit array `source`, starting at its element `from`, and returns the pairs kept;
// what finds the ring full is dropped and counted in `dropped`.
export function periodRing() {
  const buffer = new SharedArrayBuffer(HEAD_BYTES + CAPACITY * 4);
  const { head, data } = ringViews(buffer);
  const writer = {
    buffer,
    dropped: 0,
    write(source, from, count) {
      const written = Atomics.load(head, WRITTEN);
      const room = CAPACITY - ((written - Atomics.load(head, PLAYED)) | 0);
      const kept = Math.min(count, room);
      const at = (written & (CAPACITY - 1)) * 2;
      const first = Math.min(kept * 2, data.length - at);
      data.set(source.subarray(from, from + first), at);
      data.set(source.subarray(from + first, from + kept * 2), 0);
      Atomics.store(head, WRITTEN, (written + kept) | 0);
      writer.dropped += count - kept;
      return kept;
    },
  };
  return writer;
}
