// SPDX-License-Identifier: GPL-2.0-or-later
// The lines under the picture that name the keys: the keys line, made from the shell's
// key table (the `keys` event) and naming the keys as the player's own keyboard layout
// labels them where the browser can tell (navigator.keyboard.getLayoutMap(); each key
// carries the code the game reads, data-code, and keeps its US label where the browser
// cannot tell); and a plugged gamepad's line.
import { on } from './events.js';

// Writes the table's line into `element`: each item its keys' labels joined by "/"
// (a key with a code as <kbd data-code=CODE>), ": " and its text; the items joined
// by " · ".
export function writeLine(element, table) {
  element.replaceChildren();
  table.line.forEach((item, i) => {
    if (i > 0) element.append(' \u00b7 ');
    item.keys.forEach((key, k) => {
      if (k > 0) element.append('/');
      if (!key.code) {
        element.append(key.label);
        return;
      }
      const kbd = document.createElement('kbd');
      kbd.dataset.code = key.code;
      kbd.textContent = key.label;
      element.append(kbd);
    });
    element.append(': ' + item.text);
  });
}

// The player's layout, where the browser tells it: code -> label.
const layout = (async () => {
  if (!navigator.keyboard || !navigator.keyboard.getLayoutMap) return null;
  try {
    return await navigator.keyboard.getLayoutMap();
  } catch (e) {
    return null;  // not allowed here (a frame, for one): the US labels stay
  }
})();

// Each key of `element` as the layout labels it.
function relabel(element, map) {
  const name = (label) => (label.length === 1 ? label.toUpperCase() : label);
  for (const key of element.querySelectorAll('[data-code]')) {
    const label = map.get(key.dataset.code);
    if (label) key.textContent = name(label);
  }
}

on('keys', async ({ table }) => {
  const line = document.getElementById('keys');
  writeLine(line, table);
  const map = await layout;
  if (map) relabel(line, map);
});

// A gamepad plugged in, or how to have the page listen for one once a key has stopped
// it (web/pads.js; a phone played by touch is not told).
const gamepadLine = document.getElementById('pad');
on('gamepad', ({ connected, id, count }) => {
  gamepadLine.textContent = connected ? 'Gamepad: ' + id + ' (guide button: leave)' : count ? gamepadLine.textContent : '';
});
on('gamepad-listening', ({ listening, playedBy }) => {
  if (listening && gamepadLine.textContent.startsWith('Gamepad: ')) return;
  gamepadLine.textContent = listening || playedBy !== 'key' ? '' : 'A gamepad? Settings (F2): Always listen for game controllers';
});
