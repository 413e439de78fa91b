// SPDX-License-Identifier: GPL-2.0-or-later
// What the module calls on the page: the EM_JS functions of the page's interface
// (platform/host/browser_page.h) land here, each handed to the page's module it is
// for, and what happened is told as the page's events (web/events.js). What a call
// needs comes with it: the module's memory with the pointers into it, the blank a
// picture came at, whether the leave dialog is open over it, the pace and what is on
// show in words.
import { tell } from './events.js';
import { toggleFullscreen } from './layout.js';
import { sampled } from './latency.js';
import * as picture from './picture.js';
import * as sound from './sound.js';
import { turnPlanner } from './turns.js';

// The calls, for the module's `twPage`; `turn` runs a planned turn of the console.
export function pageCalls(turn) {
  let dialogOpen = false;
  return {
    draw(buffer, pointer, vblank, dialog) {
      const pixels = picture.draw(buffer, pointer);
      tell('picture', { vblank, dialogOpen: dialog, pixels });
      if (dialog === dialogOpen) return;
      dialogOpen = dialog;
      tell('dialog', { open: dialog });
    },
    audio: sound.play,
    audioQueued: sound.queued,
    sampled,
    screenshot: picture.screenshot,
    toggleFullscreen,
    planTurn: turnPlanner(turn),
    started: () => tell('started'),
    ended: (status) => tell('ended', { status }),
    cue: (vblank, delay) => tell('cue', { vblank, delay }),
    pace: (held, mark, said) => tell('pace', { held, mark, said }),
    shows: (text) => tell('shows', { text }),
  };
}
