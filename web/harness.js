// SPDX-License-Identifier: GPL-2.0-or-later
// window.tumblerwerk, the test harness's handle and the page's one global: at the end
// {done: true, exitStatus, trace} (the trace of a ?trace or headless run, byte for byte
// what the desktop's --trace writes), or {done: true, error} when the module stopped
// on an error (said under the picture too); at any time screen(), the picture on show
// as base64 of 480 x 272 RGBA bytes, the console's blanks and clock, the page's turns
// of it so far and whether its blanks may wait (the picture stands still), the
// sound's figures, the page's timings for the benches and whether the screen is held
// awake, and whether the page listens for game controllers.
import { TRACE_PATH } from './constants.js';
import { on } from './events.js';
import { input, pictures } from './latency.js';
import { padsListened } from './pads.js';
import { show } from './messages.js';
import { headless, trace } from './options.js';
import { wakeLockHeld } from './phone.js';
import * as picture from './picture.js';
import * as sound from './sound.js';
import { turnsTaken } from './turns.js';

let module = null, started = false;

// The picture as shown, drawn afresh first once the console has started.
function screen() {
  if (started) module._tw_draw_now();
  const bytes = picture.shown();
  let text = '';
  for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
  return btoa(text);
}

const state = {
  done: false,
  get drawnAt() { return pictures.drawnAt; },
  get draws() { return pictures.draws; },
  get firstPictureAt() { return pictures.firstPictureAt; },
  input,
  placement: picture.placement,
  screen,
  audioLevel: sound.level,
  audioStats: sound.stats,
  audioUnderruns: sound.underruns,
  vblanks: () => module._tw_vblanks(),
  clock: () => module._tw_clock(),
  turns: turnsTaken,
  blanksWait: () => module._tw_blanks_wait() !== 0,
  wakeLockHeld,
  gamepadsListened: padsListened,
};
window.tumblerwerk = state;

function fail(what) {
  show('The game stopped: ' + what, true);
  state.error = String(what);
  state.done = true;
}

on('loaded', (detail) => { module = detail.module; });
on('started', () => { started = true; });
on('ended', ({ status }) => {
  if (headless || trace) {
    const fs = module.FS;
    state.trace = fs.analyzePath(TRACE_PATH).exists ? fs.readFile(TRACE_PATH, { encoding: 'utf8' }) : '';
  }
  state.exitStatus = status;
  state.done = true;
});
on('failed', ({ what }) => fail(what));
addEventListener('error', (e) => { if (!state.done) fail(e.message); });
addEventListener('unhandledrejection', (e) => { if (!state.done) fail(e.reason); });
