// SPDX-License-Identifier: GPL-2.0-or-later
// The keys line under the picture names the keys as the player's own keyboard layout
// labels them, where the browser can tell (navigator.keyboard.getLayoutMap()): each
// key of the line in web/index.html carries the code the game reads (data-code), and
// keeps its US label where the browser cannot tell.
'use strict';

(async function () {
  if (!navigator.keyboard || !navigator.keyboard.getLayoutMap) return;
  let map;
  try {
    map = await navigator.keyboard.getLayoutMap();
  } catch (e) {
    return;  // not allowed here (a frame, for one): the US labels stay
  }
  const name = (label) => (label.length === 1 ? label.toUpperCase() : label);
  const fill = () => {
    for (const key of document.querySelectorAll('[data-code]')) {
      const label = map.get(key.dataset.code);
      if (label) key.textContent = name(label);
    }
  };
  if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', fill);
  else fill();
}());
