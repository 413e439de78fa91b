// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound output: one AudioWorklet processor that plays the console's mixed
// periods (16-bit stereo pairs) one after another from a ring, on the audio thread.
// web/sound.js posts each period as an Int16Array and gets the same buffer back once it
// is copied, to fill with a later period: no buffer is made per period on either side.
// Playing starts once the ring holds `prime` pairs (processorOptions; default: any), so
// that the first periods are a queue, not a race with the next. When the ring runs dry
// while playing (an underrun) the processor plays silence and, once it holds `prime`
// pairs again, tells the page where playing started again, so that the page can tell
// how much is queued from the context's clock alone.
'use strict';

const CAPACITY = 32768;  // pairs the ring holds (0.74 s at 44.1 kHz): far above any queue

class PeriodPlayer extends AudioWorkletProcessor {
  constructor(options) {
    super();
    this.prime = Math.max(1, options?.processorOptions?.prime ?? 0);
    this.ring = new Int16Array(CAPACITY * 2);
    this.written = 0;  // pairs put in the ring since the start
    this.played = 0;   // pairs taken out of it
    this.dropped = 0;  // pairs that found the ring full
    this.playing = false;  // the last quantum ended with pairs still in the ring
    this.starts = 0;   // times playing (re)started; all but the first are underruns
    this.port.onmessage = (event) => this.take(event.data);
  }

  // A period in: copied into the ring (what does not fit is dropped and counted), and
  // its buffer handed back.
  take(period) {
    const pairs = period.length >> 1;
    const room = CAPACITY - (this.written - this.played);
    const kept = Math.min(pairs, room);
    let at = (this.written % CAPACITY) * 2;
    const first = Math.min(kept * 2, this.ring.length - at);
    for (let i = 0; i < first; i++) this.ring[at + i] = period[i];
    for (let i = first; i < kept * 2; i++) this.ring[i - first] = period[i];
    this.written += kept;
    this.dropped += pairs - kept;
    this.port.postMessage(period, [period.buffer]);
  }

  process(inputs, outputs) {
    const output = outputs[0];
    const left = output[0], right = output[1] || output[0];
    const pairs = left.length;
    const available = this.written - this.played;
    if (!this.playing) {
      if (available < this.prime) {  // not primed (yet, or again): silence
        for (let i = 0; i < pairs; i++) left[i] = right[i] = 0;
        return true;
      }
      // Playing starts (again): the pair `played` sounds at context frame currentFrame.
      this.starts++;
      this.port.postMessage({ frame: currentFrame, played: this.played, underruns: this.starts - 1,
                              dropped: this.dropped });
    }
    const n = Math.min(pairs, available);
    let at = (this.played % CAPACITY) * 2;
    for (let i = 0; i < n; i++) {
      left[i] = this.ring[at] / 32768;
      right[i] = this.ring[at + 1] / 32768;
      at += 2;
      if (at === this.ring.length) at = 0;
    }
    for (let i = n; i < pairs; i++) left[i] = right[i] = 0;
    this.played += n;
    this.playing = n === pairs && available > 0;
    return true;
  }
}

registerProcessor('tumblerwerk-periods', PeriodPlayer);
