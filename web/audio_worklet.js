// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound output: one AudioWorklet processor that plays the console's mixed
// periods (16-bit stereo pairs) one after another from a ring, on the audio thread.
// Two ways in, as web/sound.js chooses:
// - shared (processorOptions.ring, a cross-origin isolated page): the ring is the
//   page's SharedArrayBuffer (web/period_ring.js), which the page writes into; no
//   message per period either way;
// - posted (any other page): web/sound.js posts each period as an Int16Array and gets
//   the same buffer back once it is copied into the worklet's own ring, to fill with a
//   later period: no buffer is made per period on either side.
// Playing starts once the ring holds `prime` pairs (processorOptions; default: any), so
// that the first periods are a queue, not a race with the next. When the ring runs dry
// while playing (an underrun) the processor plays silence and, once it holds `prime`
// pairs again, tells the page where playing started again, so that the page can tell
// how much is queued from the context's clock alone.
import { CAPACITY, PLAYED, WRITTEN, ringViews } from './period_ring.js';

class PeriodPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const shared = options?.processorOptions?.ring;
    this.prime = Math.max(1, options?.processorOptions?.prime ?? 0);
    if (shared) {
      ({ head: this.head, data: this.ring } = ringViews(shared));
    } else {
      this.head = null;
      this.ring = new Int16Array(CAPACITY * 2);
      this.port.onmessage = (event) => this.take(event.data);
    }
    this.written = 0;  // pairs put in the ring since the start (posted: counted here)
    this.played = 0;   // pairs taken out of it
    this.dropped = 0;  // posted pairs that found the ring full
    this.playing = false;  // the last quantum ended with pairs still in the ring
    this.starts = 0;   // times playing (re)started; all but the first are underruns
  }

  // A posted period in: copied into the ring (what does not fit is dropped and
  // counted), and its buffer handed back.
  take(period) {
    const pairs = period.length >> 1;
    const room = CAPACITY - (this.written - this.played);
    const kept = Math.min(pairs, room);
    const at = (this.written % CAPACITY) * 2;
    const first = Math.min(kept * 2, this.ring.length - at);
    this.ring.set(period.subarray(0, first), at);
    this.ring.set(period.subarray(first, kept * 2), 0);
    this.written += kept;
    this.dropped += pairs - kept;
    this.port.postMessage(period, [period.buffer]);
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0], right = output[1] || output[0];
    const pairs = left.length;
    const available = this.head ? (Atomics.load(this.head, WRITTEN) - this.played) | 0 : this.written - this.played;
    if (!this.playing) {
      if (available < this.prime) {  // not primed (yet, or again): silence
        left.fill(0);
        right.fill(0);
        return true;
      }
      // Playing starts (again): the pair `played` sounds at context frame currentFrame.
      this.starts++;
      this.port.postMessage({ frame: currentFrame, played: this.played, underruns: this.starts - 1,
                              dropped: this.dropped });
    }
    const n = Math.min(pairs, available);
    let at = (this.played & (CAPACITY - 1)) * 2;
    for (let i = 0; i < n; i++) {
      left[i] = this.ring[at] / 32768;
      right[i] = this.ring[at + 1] / 32768;
      at += 2;
      if (at === this.ring.length) at = 0;
    }
    for (let i = n; i < pairs; i++) left[i] = right[i] = 0;
    // Shared, the count wraps with the page's (32 bits); posted, it is the worklet's own.
    this.played = this.head ? (this.played + n) | 0 : this.played + n;
    if (this.head) Atomics.store(this.head, PLAYED, this.played);
    this.playing = n === pairs && available > 0;
    return true;
  }
}

registerProcessor('tumblerwerk-periods', PeriodPlayer);
