// SPDX-License-Identifier: GPL-2.0-or-later
// Enter and Space on a focused control of the page (the bar's buttons, the About box,
// the settings panel, the play-again offer, a link, the messages' log) are that
// control's, and never the game's (whose Enter is START). The game's key listener is
// the module's, on the window in the capture phase, added as its main starts; this one
// is added before it (web/main.js imports this module after the page's others) and
// stops the key there. What the browser does with the key goes on: a button's press, a
// checkbox's tick, a link followed. The controls that take keys in a script listen on
// the window before this one: the touch pad's buttons (web/touch.js), the settings
// panel (web/settings.js). A key's release is stopped only where its press was, so that
// a key the game saw pressed is seen let go wherever the focus went meanwhile. Alt+Enter
// (full screen) is the page's wherever the focus is.
//
// A mouse press on the bar's buttons leaves the focus where it was, with the game: the
// keys go on playing after a click (the keyboard reaches the buttons by Tab).

const ACTIVATE = new Set(['Enter', ' ']);
const taken = new Set();  // the codes of the keys stopped here, held down now

// Whether the event's target is a control of the page: any element that has the focus
// but the page itself (the body; the canvas takes none).
const onControl = (e) => e.target instanceof Element && e.target !== document.body &&
                         e.target !== document.documentElement;

addEventListener('keydown', (e) => {
  if (!ACTIVATE.has(e.key) || e.altKey || !onControl(e)) {
    taken.delete(e.code);  // pressed again for the game (a release stopped before this, by the About box)
    return;
  }
  taken.add(e.code);
  e.stopImmediatePropagation();
}, true);
addEventListener('keyup', (e) => {
  if (!taken.delete(e.code)) return;
  e.stopImmediatePropagation();
}, true);
// The window lost the keyboard: its releases go elsewhere.
addEventListener('blur', () => taken.clear());

document.getElementById('bar').addEventListener('mousedown', (e) => {
  if (e.target instanceof Element && e.target.closest('button')) e.preventDefault();
});
