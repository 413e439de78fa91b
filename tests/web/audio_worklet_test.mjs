// SPDX-License-Identifier: GPL-2.0-or-later
// The sound's AudioWorklet (web/audio_worklet.js) in an offline context of a page.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/audio_worklet_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { open, useSite } from './support.mjs';

useSite();

describe('the sound worklet', () => {
  // The worklet in an offline context, fed known periods in batches (the first before
  // rendering, each other one while rendering is suspended at a frame); what it played
  // is read back from the rendered buffer. plays: [frame, first period, periods]; the
  // console's periods are 1024 pairs, which fill the ring's 32768 evenly, so periods
  // of another length are given too, to go across its end. Each case both ways in:
  // written into the ring shared with the page (the page is cross-origin isolated),
  // and posted.
  const worklet = [
    { what: 'twelve periods at once', frames: 16384, batches: [[0, 12]], plays: [[0, 0, 12]], underruns: 0 },
    { what: 'batches that keep it fed, round the ring more than once', frames: 53248,
      batches: [[0, 16], [8192, 16], [20480, 16]], plays: [[0, 0, 48]], underruns: 0 },
    { what: 'periods of 1000 pairs, one of them across the ring\'s end', frames: 53248, pairs: 1000,
      batches: [[0, 16], [8192, 16], [20480, 16]], plays: [[0, 0, 48]], underruns: 0 },
    { what: 'a batch after it ran dry: silence between, one underrun', frames: 16384,
      batches: [[0, 4], [8192, 4]], plays: [[0, 0, 4], [8192, 4, 4]], underruns: 1 },
    { what: 'more than the ring holds: the rest dropped', frames: 40960,
      batches: [[0, 36]], plays: [[0, 0, 32]], underruns: 0, dropped: 4 * 1024 },
    { what: 'primed: it waits for a period and a half, then plays on', frames: 16384, prime: 1536,
      batches: [[0, 1], [4096, 1], [6144, 2]], plays: [[4096, 0, 4]], underruns: 0 },
    { what: 'primed: after running dry it waits to be primed again', frames: 16384, prime: 1536,
      batches: [[0, 2], [4096, 1], [8192, 1]], plays: [[0, 0, 2], [8192, 2, 2]], underruns: 1 },
  ];
  for (const c of worklet) for (const path of ['shared', 'posted']) {
    test(`the sound worklet plays its periods in order, no gap, nothing lost: ${c.what} (${path})`, async () => {
      const page = await open('?headless&max-frames=1');
      // Sample k of the whole stream, left and right: never 0, so that silence shows.
      const value = (k, side) => ((k * 37 + side * 12345) % 65535) - 32767 || 1;
      const pairs = c.pairs || 1024;
      const periods = Array.from({ length: c.batches.reduce((n, [, count]) => n + count, 0) }, (_, p) =>
        Array.from({ length: 2 * pairs }, (_, i) => value(p * pairs + (i >> 1), i & 1)));
      const got = await page.evaluate(async ({ frames, batches, periods, prime, path }) => {
        const context = new OfflineAudioContext(2, frames, 44100);
        await context.audioWorklet.addModule('audio_worklet.js');
        const ring = path === 'shared' ? (await import('./period_ring.js')).periodRing() : null;
        const node = new AudioWorkletNode(context, 'tumblerwerk-periods',
                                          { numberOfInputs: 0, outputChannelCount: [2],
                                            processorOptions: { prime, ring: ring?.buffer } });
        node.connect(context.destination);
        let back = 0, next = 0;
        const starts = [];
        node.port.onmessage = (e) => { if (e.data instanceof Int16Array) back++; else starts.push(e.data); };
        // Hands the next `count` periods over. Shared: written into the ring. Posted:
        // posted, then waits until the worklet has taken them all (handed each buffer
        // back), for 30 s at the most: a worklet that keeps one fails the test instead
        // of holding the run.
        const give = async (count) => {
          if (ring) {
            for (let p = 0; p < count; p++, next++) ring.write(Int16Array.from(periods[next]), 0, periods[next].length / 2);
            return;
          }
          const want = back + count, end = performance.now() + 30000;
          for (let p = 0; p < count; p++, next++) {
            const period = Int16Array.from(periods[next]);
            node.port.postMessage(period, [period.buffer]);
          }
          while (back < want) {
            if (performance.now() > end) throw new Error(`the worklet handed back ${back} periods of ${want}`);
            await new Promise((r) => setTimeout(r, 5));
          }
        };
        await give(batches[0][1]);
        let failed;  // a batch given while rendering is suspended that fails ends the rendering's wait
        const failure = new Promise((_, reject) => { failed = reject; });
        for (const [at, count] of batches.slice(1))
          context.suspend(at / 44100).then(async () => { await give(count); context.resume(); }).catch(failed);
        const out = await Promise.race([context.startRendering(), failure]);
        const left = out.getChannelData(0), right = out.getChannelData(1);
        const played = [];  // each frame as the integers played (0, 0 for silence)
        for (let f = 0; f < frames; f++) played.push([Math.round(left[f] * 32768), Math.round(right[f] * 32768)]);
        return { played, starts, dropped: ring ? ring.dropped : starts[starts.length - 1].dropped,
                 isolated: crossOriginIsolated };
      }, { frames: c.frames, batches: c.batches, periods, prime: c.prime || 0, path });
      assert.equal(got.isolated, true, 'the test site is served cross-origin isolated');
      const want = Array.from({ length: c.frames }, () => [0, 0]);
      for (const [at, period, count] of c.plays)
        for (let k = 0; k < count * pairs; k++)
          want[at + k] = [value(period * pairs + k, 0), value(period * pairs + k, 1)];
      let wrong = 0, first = -1;
      for (let f = 0; f < c.frames; f++)
        if (got.played[f][0] !== want[f][0] || got.played[f][1] !== want[f][1]) {
          wrong++;
          if (first < 0) first = f;
        }
      assert.equal(wrong, 0, `frames that differ (the first at ${first}: ${got.played[first]} for ${want[first]})`);
      const last = got.starts[got.starts.length - 1];
      assert.equal(last.underruns, c.underruns, 'underruns');
      assert.equal(got.dropped, c.dropped || 0, 'pairs dropped');
      await page.close();
    });
  }
});
