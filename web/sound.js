// SPDX-License-Identifier: GPL-2.0-or-later
// Sound: the console's mixed periods go to one AudioWorklet node
// (web/audio_worklet.js), which plays them one after another from a ring. A page that
// may share memory (cross-origin isolated: the site's server or its service worker
// sends the headers, web/serve.mjs) writes them into a ring it shares with the worklet
// (web/period_ring.js), with no message per period. Any other page posts each period
// in a buffer of a small pool that the worklet hands back once it has copied it:
// nothing is made per period either way. Browsers let a page start sound only after the
// player has pressed a key or clicked; until then the periods are dropped, and the
// sound note under the picture says how to turn it on. While the page is hidden or the
// player holds the game (the `pace` event) the context is suspended (the console holds
// then, platform/host/browser.cpp), and resumed when it goes on; at the end it is closed.
import { RATE } from './constants.js';
import { on } from './events.js';
import { show } from './messages.js';
import { cushion, headless, posted } from './options.js';
import { periodRing } from './period_ring.js';

// The shared ring, for a page that may share memory (unless ?posted asks otherwise).
const sharing = globalThis.crossOriginIsolated === true && typeof SharedArrayBuffer === 'function' && !posted;

const note = document.getElementById('sound');
if (headless) note.hidden = true;  // a headless run makes no sound

const sound = {
  context: null, node: null, analyser: null,
  ring: null,        // shared: the ring's writer
  pool: [],          // posted: period buffers back from the worklet, ready to fill
  sent: 0,           // pairs handed to the worklet
  startFrame: -1,    // the context frame at which the worklet last (re)started playing,
  startPlayed: 0,    // and how many pairs it had played then
  underruns: 0, dropped: 0,
  wanted: false,     // the player turned the sound on (kept while the page is hidden)
  // Measurements for bench/page_cost.mjs (window.tumblerwerk.audioStats()).
  periods: 0, queuedSum: 0, queuedMin: Infinity, queuedMax: 0,
};
// `cushion`: pairs the worklet holds beyond what the console keeps queued (the
// back-end's audioQueueTarget after each new one), which the console's pacing does not
// see. None but with ?cushion=N: a longer queue did not spare the underruns that a
// starved page meets, and costs latency (bench/README.md).
const POOL = 8;  // period buffers made at the start (about four are in flight)
// The worklet starts playing once it holds a period and a half: the console's first
// two periods (its pacing keeps about that much queued), not the first alone, which
// would run dry if the second came a little late.
const PRIME = 1536;

let asked = false;
async function start() {
  if (asked || headless) return;  // once, though every press before it ran asked
  asked = true;
  removeEventListener('keydown', startSoon, true);
  removeEventListener('pointerdown', startSoon, true);
  let context, step = 'no sound device';
  try {
    context = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
    sound.context = context;
    context.onstatechange = () => {
      note.hidden = context.state === 'running' || document.hidden || held;
    };
    step = 'the sound player (audio_worklet.js) did not load';  // a device, but no player
    await context.audioWorklet.addModule('audio_worklet.js');
  } catch (e) {
    show('audio: ' + step + ' (' + e.message + '), running silent', true);
    note.textContent = 'No sound: ' + e.message;
    if (context) context.close().catch(() => {});
    sound.context = null;
    return;
  }
  const ring = sharing ? periodRing() : null;
  const node = new AudioWorkletNode(context, 'tumblerwerk-periods',
                                    { numberOfInputs: 0, outputChannelCount: [2],
                                      processorOptions: { prime: PRIME, ring: ring?.buffer } });
  sound.ring = ring;
  node.port.onmessage = (event) => {
    const data = event.data;
    if (data instanceof Int16Array) {
      sound.pool.push(data);
    } else {  // the worklet (re)started playing
      sound.startFrame = data.frame;
      sound.startPlayed = data.played;
      sound.underruns = data.underruns;
      if (!ring) sound.dropped = data.dropped;
    }
  };
  sound.gain = context.createGain();
  sound.gain.gain.value = loudness;
  node.connect(sound.gain).connect(context.destination);
  if (!ring) for (let i = 0; i < POOL; i++) sound.pool.push(new Int16Array(2 * 1024));
  sound.node = node;
  sound.wanted = true;
  follow();
}
// A task after the press that allows it: making the AudioContext can hold the page a
// good part of a second, and the press itself (the pad's key, the game's START)
// should reach the game first. The browser's leave to start sound lasts seconds.
function startSoon() {
  setTimeout(start, 0);
}
addEventListener('keydown', startSoon, true);
addEventListener('pointerdown', startSoon, true);

// The player's volume and mute (the settings panel, web/settings.js): a gain on the
// output, after what level() measures.
let volume = 100, muted = false, loudness = 1;
on('setting', ({ name, value }) => {
  if (name === 'volume') volume = value;
  else if (name === 'mute') muted = value;
  else return;
  loudness = muted ? 0 : volume / 100;
  if (sound.gain) sound.gain.gain.value = loudness;
});

// Hidden or held: the sound stops where it stands (what is queued plays on after).
let held = false;
function follow() {
  const context = sound.context;
  if (!context || !sound.wanted || context.state === 'closed') return;
  if (document.hidden || held) context.suspend().catch(() => {});
  else context.resume().catch(() => {});
}
document.addEventListener('visibilitychange', follow);
on('pace', (pace) => {
  held = pace.held;
  follow();
});

on('ended', () => {
  if (sound.context) sound.context.close().catch(() => {});
});

// Pairs handed over and not yet played, as the context's clock tells since the
// worklet last started playing (the worklet's count of pairs played wraps at 32 bits
// when shared, so only its difference with `sent` is taken).
function queuedPairs() {
  if (sound.startFrame < 0) return sound.sent;  // not started yet
  const ahead = (sound.sent - sound.startPlayed) | 0;  // handed over beyond those played then
  const since = Math.max(0, sound.context.currentTime * RATE - sound.startFrame);
  return Math.max(0, Math.min(ahead, Math.round(ahead - since)));
}

// A period of `count` stereo pairs from the module's 16-bit memory `heap`, starting
// at its element `from`, `ahead` pairs' time before it is due (the console takes the
// periods ahead of their time, in the turns of the blanks): handed to the worklet while
// the sound plays, else dropped. The figures count the queue ahead of it as at its time.
export function play(heap, from, count, ahead = 0) {
  const node = sound.node;
  if (!node || sound.context.state !== 'running') return;
  const before = Math.max(0, queuedPairs() - ahead);
  sound.periods++;
  sound.queuedSum += before;
  if (before < sound.queuedMin) sound.queuedMin = before;
  if (before > sound.queuedMax) sound.queuedMax = before;
  sound.sent += count;
  if (sound.ring) {
    sound.ring.write(heap, from, count);
    sound.dropped = sound.ring.dropped;
    return;
  }
  let period = sound.pool.pop();
  if (!period || period.length !== 2 * count) period = new Int16Array(2 * count);  // the pool ran out
  period.set(heap.subarray(from, from + 2 * count));
  node.port.postMessage(period, [period.buffer]);
}

// Pairs queued and not yet played, less the cushion; -1 while there is no sound.
export function queued() {
  if (!sound.node || sound.context.state !== 'running') return -1;
  return Math.max(0, queuedPairs() - cushion);
}

// The level of what is heard now (root mean square of the last 2048 samples); the
// analyser is put in on the first call (the tests'), not for every player.
export function level() {
  if (!sound.node || sound.context.state !== 'running') return 0;
  if (!sound.analyser) {
    sound.analyser = sound.context.createAnalyser();
    sound.analyser.fftSize = 2048;
    sound.node.connect(sound.analyser);
  }
  const data = new Float32Array(sound.analyser.fftSize);
  sound.analyser.getFloatTimeDomainData(data);
  let sum = 0;
  for (const v of data) sum += v * v;
  return Math.sqrt(sum / data.length);
}

// The figures of the sound path (bench/page_cost.mjs): the queue ahead of each
// period as it was handed over, in pairs; the context's latencies, in seconds.
export function stats() {
  const context = sound.context;
  return {
    state: context ? context.state : 'none', periods: sound.periods, underruns: sound.underruns,
    dropped: sound.dropped, queuedMean: sound.periods ? sound.queuedSum / sound.periods : 0,
    queuedMin: sound.periods ? sound.queuedMin : 0, queuedMax: sound.queuedMax,
    baseLatency: context ? context.baseLatency : 0, outputLatency: context ? context.outputLatency || 0 : 0,
    cushion, path: sharing ? 'shared' : 'posted',
  };
}

export const underruns = () => sound.underruns;
