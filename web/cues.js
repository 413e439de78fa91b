// SPDX-License-Identifier: GPL-2.0-or-later
// Cues for the player who cannot hear the game: where a sound effect starts (the
// module's `cue` event, web/events.js), the phone vibrates and every gamepad that can
// rumbles, when vibration is on (one setting with the touch pad's "Vib" button: on by
// default with a coarse pointer, a phone's, off with a mouse); and, when visible cues
// are on (off by default), the canvas's edge lights up outside the picture, fading
// unless the player asks for reduced motion (then a short static highlight). Each cue
// comes when its sound is heard: the module says how long the page's sound holds it.
// Both settings are 'on' or 'off' in localStorage, set here for the touch pad and the
// settings panel (web/settings.js: haptic_cue and visible_cue).
import { on } from './events.js';
import { padsConnected } from './pads.js';

export const VIBRATE_SETTING = 'tumblerwerk.vibrate';
export const VISIBLE_CUE_SETTING = 'tumblerwerk.visibleCue';
export const CUE_MS = 100;  // a vibration, a rumble, a highlight: six blanks

// Whether vibration is on: the player's choice, else whether this is a phone.
export function vibrationOn() {
  const stored = localStorage.getItem(VIBRATE_SETTING);
  if (stored !== null) return stored !== 'off';
  return matchMedia('(pointer: coarse)').matches;
}

export const visibleCueOn = () => localStorage.getItem(VISIBLE_CUE_SETTING) === 'on';

// The player's choices, kept.
export function setVibration(on) { localStorage.setItem(VIBRATE_SETTING, on ? 'on' : 'off'); }
export function setVisibleCue(on) { localStorage.setItem(VISIBLE_CUE_SETTING, on ? 'on' : 'off'); }

function rumblePads() {
  if (!padsConnected()) return;  // reading the pads would have the browser look for them (web/pads.js)
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (const pad of pads) {
    if (!pad || !pad.vibrationActuator) continue;
    pad.vibrationActuator.playEffect('dual-rumble', { duration: CUE_MS, strongMagnitude: 0.75, weakMagnitude: 0.5 })
      .catch(() => {});  // a pad that cannot rumble after all
  }
}

// The highlight is the canvas's outline: drawn outside its box, never over the picture.
function flash() {
  const canvas = document.getElementById('screen');
  if (!canvas) return;
  canvas.style.outline = '4px solid #ffd600';
  if (matchMedia('(prefers-reduced-motion: reduce)').matches) {
    setTimeout(() => { canvas.style.outline = ''; }, CUE_MS);
    return;
  }
  canvas.animate([{ outlineColor: '#ffd600' }, { outlineColor: 'transparent' }], { duration: 3 * CUE_MS })
    .finished.then(() => { canvas.style.outline = ''; }, () => {});
}

function cue() {
  if (vibrationOn()) {
    if (navigator.vibrate) navigator.vibrate(CUE_MS);
    rumblePads();
  }
  if (visibleCueOn()) flash();
}

on('cue', ({ delay }) => {
  if (delay > 0) setTimeout(cue, delay);
  else cue();
});
