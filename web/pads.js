// SPDX-License-Identifier: GPL-2.0-or-later
// Game controllers. A browser looks for controllers (Chromium polls the devices every
// 4 ms, about 1 % of a core here) for as long as a page listens for one coming or has
// called navigator.getGamepads(), whether a controller is there or not. So the page
// listens only while a player may reach for one: from its start until the player plays
// with the keyboard or by touch; for good once a controller has been used on this
// device (kept as tumblerwerk.gamepadSeen); and always when the settings panel's
// "Always listen for game controllers" says so (web/settings.js). Nothing calls
// navigator.getGamepads() before a controller has come (padsConnected()). What is
// heard is told as `gamepad` events {connected, id, count} (web/events.js); the
// module, which reads the pads before each turn from then on, is told of the first
// (tw_pads_seen) once its console has started.
import { on, tell } from './events.js';

const SEEN = 'tumblerwerk.gamepadSeen';
let seen = localStorage.getItem(SEEN) === 'yes';
let always = false;        // the player's setting
let playedWithout = '';    // 'key' or 'touch': played the game so before any controller came
let listening = false;
const connected = new Set();  // the indices of the controllers plugged in now
let module = null, started = false;

export const padsConnected = () => connected.size > 0;
export const padsListened = () => listening;

function tellModule() {
  if (started && connected.size) module._tw_pads_seen();
}

function heard(event) {
  const plugged = event.type === 'gamepadconnected';
  if (plugged) {
    connected.add(event.gamepad.index);
    if (!seen) localStorage.setItem(SEEN, 'yes');
    seen = true;
    tellModule();
  } else {
    connected.delete(event.gamepad.index);
  }
  tell('gamepad', { connected: plugged, id: event.gamepad.id, count: connected.size });
}

function follow() {
  const want = always || seen || !playedWithout;
  if (want === listening) return;
  listening = want;
  for (const type of ['gamepadconnected', 'gamepaddisconnected']) {
    if (want) addEventListener(type, heard);
    else removeEventListener(type, heard);
  }
  tell('gamepad-listening', { listening, playedBy: playedWithout });
}

// The player plays without a controller: a key of the keyboard, a touch (not the
// mouse, which may only have given the page the focus).
function playing(event) {
  if (!event.isTrusted || (event.type === 'pointerdown' && event.pointerType !== 'touch')) return;
  if (seen || playedWithout) return;
  playedWithout = event.type === 'keydown' ? 'key' : 'touch';
  follow();
}
addEventListener('keydown', playing, true);
addEventListener('pointerdown', playing, true);

on('setting', ({ name, value }) => {
  if (name !== 'gamepads') return;
  always = value;
  follow();
});
on('loaded', ({ module: loaded }) => { module = loaded; });
on('started', () => {
  started = true;
  tellModule();
});

follow();
