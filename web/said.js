// SPDX-License-Identifier: GPL-2.0-or-later
// What a screen reader hears and what stands for the picture: the canvas's text
// alternative is what is on show, in words (the `shows` event: the title, the lock, the
// leave dialog, paused, the end); the live region (#said) reads out what changed, the
// player's pace changes in their own words ("Paused", "Game speed 50 %"), the sound
// keys' ("Volume 60 %", the `said` event) and the end.
// The game's lines and the page's reports are read out by their own log (#messages).
import { on } from './events.js';

const canvas = document.getElementById('screen');
const said = document.getElementById('said');

// What the game's side tells in one call comes in one task: said at once, the pace's
// own words before (and instead of) the new picture's.
let pending = null;
function say(text, first = false) {
  if (!text) return;
  if (!pending) {
    pending = [];
    queueMicrotask(() => {
      said.textContent = pending.join('. ');
      pending = null;
    });
  }
  if (first) pending.unshift(text);
  else if (!pending.length) pending.push(text);
}

on('shows', ({ text }) => {
  canvas.setAttribute('aria-label', text);
  say(text);
});
on('pace', ({ said: words }) => say(words, true));
on('said', ({ text }) => say(text, true));
on('ended', () => say(document.querySelector('#ended p').textContent));
