// SPDX-License-Identifier: GPL-2.0-or-later
// The pace under the picture, never in it: "paused", "50 %" or both while the pace is
// not the usual one, as the game's side tells it (the `pace` event; the keys are P or
// Pause, the period key, [ and ], platform/host/browser.cpp).
import { on } from './events.js';

const mark = document.getElementById('pace');

on('pace', (pace) => {
  mark.textContent = pace.mark;
});
