// SPDX-License-Identifier: GPL-2.0-or-later
// Where things go on the page, all in one place: the stage (the canvas's box; the
// canvas fills it, web/picture.js scales the picture in it) above the bar, or the
// whole screen in full screen; with the touch pad (web/touch.js), the pad's geometry
// and the two phone layouts: landscape (the pad in the side margins, never over the
// picture) and portrait (the picture across the top, the pad below it), both clear of
// notches and rounded corners, with the pace mark beside the pad; and, once the
// game has ended, the page that offers to play again. The body's classes `touch` and
// `ended` are this module's, for the style sheets alone.
import { HEIGHT, WIDTH } from './constants.js';
import { on } from './events.js';
import { show } from './messages.js';
import { headless } from './options.js';

// The pad's clusters (their classes in touch.css), each a list of its buttons' names:
// the D-pad and the face buttons row by row in a 3 x 3 grid (null: an empty cell),
// the others in a row. web/touch.js makes the buttons.
export const PAD_CLUSTERS = {
  dpad: ['up-left', 'up', 'up-right', 'left', null, 'right', 'down-left', 'down', 'down-right'],
  face: [null, 'triangle', null, 'square', null, 'circle', null, 'cross', null],
  'menu-left': ['select'],
  'menu-right': ['start'],
  'system-left': ['leave', 'settings', 'pause', 'step'],  // pause and step when the setting asks (touch.js)
  'system-right': ['vibrate', 'fullscreen'],
  dialog: ['quit', 'back'],  // the leave dialog's answers, over the picture
};

const stage = document.getElementById('stage');
const bar = document.getElementById('bar');
let padShown = false;
let ended = false;

// The safe area (notches, rounded corners), read from the CSS environment through an
// element that takes its insets as padding.
const probe = document.createElement('div');
probe.id = 'safe-area';
document.body.append(probe);

function safeArea() {
  const style = getComputedStyle(probe);
  return { top: parseFloat(style.paddingTop) || 0, right: parseFloat(style.paddingRight) || 0,
           bottom: parseFloat(style.paddingBottom) || 0, left: parseFloat(style.paddingLeft) || 0 };
}

function place(element, x, y) {
  element.style.left = x + 'px';
  element.style.top = y + 'px';
}

const GAP = 8;
const MARK_HEIGHT = 20;  // the pace mark's line ("paused", "50 %"), beside the pad
// The pad's buttons: the 3 x 3 clusters' side of a button (--unit) up to LARGEST, the
// others (--small) up to SMALL; no button under SMALLEST, the least WCAG 2.2's target
// size allows.
const LARGEST = 64, SMALL = 48, SMALLEST = 24;

// The pace buttons (pause, one frame) are on the pad: the settings panel's paceButtons.
let paceButtons = false;

// The landscape layout for a picture at `scale` in a room `width` x `height` (CSS px):
// the pad in the side margins, a column on each side: its top row (the left one's two
// rows with the pace buttons), the 3 x 3 cluster, SELECT or START at the foot; the pace
// mark under the right top row. The largest buttons that fit, or null when not even
// SMALLEST ones do.
function landscapeUnits(width, height, scale, ratio) {
  const margin = (width - WIDTH * scale / ratio) / 2;
  // A CSS pixel to spare, for the stage cut to whole device pixels.
  for (let unit = Math.min(LARGEST, Math.floor((margin - 2 * GAP - 1) / 3)); unit >= SMALLEST; unit--) {
    // The small buttons two abreast in the column, as wide as the cluster at most.
    const small = Math.max(SMALLEST, Math.min(SMALL, Math.floor((3 * unit - GAP) / 2)));
    const top = Math.max(paceButtons ? 2 * small + GAP : small, small + MARK_HEIGHT);
    if (4 * GAP + top + 3 * unit + small <= height) return { unit, small, top };
  }
  return null;
}

// Places the stage and the pad's clusters while the pad shows.
function layOutWithPad() {
  const pad = document.getElementById('touchpad');
  const cluster = (name) => pad.querySelector('.cluster.' + name);
  const dpad = cluster('dpad'), face = cluster('face'), select = cluster('menu-left'), start = cluster('menu-right');
  const system = cluster('system-left'), settings = cluster('system-right'), dialog = cluster('dialog');
  const mark = document.getElementById('pace');
  const ratio = window.devicePixelRatio || 1;
  const safe = safeArea();
  const left = safe.left, top = safe.top;
  const right = innerWidth - safe.right;
  const bottom = innerHeight - Math.max(safe.bottom, bar.offsetHeight);
  const width = Math.max(0, right - left), height = Math.max(0, bottom - top);
  const portrait = innerHeight > innerWidth;
  pad.classList.toggle('portrait', portrait);
  pad.classList.toggle('landscape', !portrait);

  let scale, box, unit, small = SMALL;
  if (portrait) {
    // The button size: as large as the width allows, 48 to 64 CSS px.
    unit = Math.max(SMALL, Math.min(LARGEST, Math.floor((width - 5 * GAP) / 6)));
    const side = 3 * unit;  // a 3 x 3 cluster's
    const menuWidth = Math.round(unit * 1.5);
    // The picture across the top: the largest whole-number scale of the width that
    // leaves the pad its room below, and the pace mark's line between the two.
    const room = height - (side + small * 2 + GAP * 5 + MARK_HEIGHT);
    scale = Math.max(1, Math.floor(Math.min(width * ratio / WIDTH, room * ratio / HEIGHT)));
    box = { x: left, y: top, w: width, h: (HEIGHT * scale + 0.5) / ratio };
    placeMark(mark, left, box.y + box.h, width);
    const below = box.y + box.h + MARK_HEIGHT + GAP;
    place(system, left + GAP, below);
    place(settings, right - GAP - 2 * small - GAP, below);
    const middle = below + small + GAP + (bottom - (below + small + GAP) - small - GAP) / 2;
    const clusterY = Math.max(below + small + GAP, middle - side / 2);
    place(dpad, left + GAP * 2, clusterY);
    place(face, right - GAP * 2 - side, clusterY);
    const menuY = Math.min(bottom - small - GAP, clusterY + side + GAP);
    place(select, left + width / 2 - GAP - menuWidth, menuY);
    place(start, left + width / 2 + GAP, menuY);
  } else {
    // The picture as large as whole numbers allow, the pad in the side margins and never
    // over the picture: its buttons shrink to fit them (to SMALLEST at the least), and
    // only where even those do not fit does the picture take a smaller whole number.
    let fit = null;
    scale = Math.max(1, Math.floor(Math.min(width * ratio / WIDTH, height * ratio / HEIGHT)));
    while (!(fit = landscapeUnits(width, height, scale, ratio)) && scale > 1) scale--;
    fit = fit || { unit: SMALLEST, small: SMALLEST, top: 2 * SMALLEST + GAP };
    unit = fit.unit;
    small = fit.small;
    const side = 3 * unit, column = side + 2 * GAP;
    // The stage between the columns: whatever its scale, the picture stays clear of them.
    box = { x: left + column, y: top, w: Math.max(0, width - 2 * column), h: height };
    place(system, left + GAP, top + GAP);
    place(settings, right - GAP - 2 * small - GAP, top + GAP);
    placeMark(mark, right - column, top + GAP + small, column);
    // The clusters in the middle of what the top rows and the foot leave.
    const clusterY = top + GAP + fit.top + (height - 2 * GAP - fit.top - small - side) / 2;
    place(dpad, left + GAP, clusterY);
    place(face, right - GAP - side, clusterY);
    place(select, left + GAP, bottom - GAP - small);
    place(start, right - GAP - Math.round(unit * 1.5), bottom - GAP - small);
  }
  pad.style.setProperty('--unit', unit + 'px');
  pad.style.setProperty('--small', small + 'px');
  stage.style.left = Math.round(box.x * ratio) / ratio + 'px';
  stage.style.top = Math.round(box.y * ratio) / ratio + 'px';
  stage.style.width = Math.floor(box.w * ratio) / ratio + 'px';
  stage.style.height = Math.max(0, Math.floor(box.h * ratio)) / ratio + 'px';
  // The dialog's answers: in a row across the picture, below the middle where the
  // dialog is drawn.
  const shownHeight = HEIGHT * scale / ratio;
  place(dialog, box.x, box.y + (portrait ? 0 : (box.h - shownHeight) / 2) + shownHeight * 0.72);
  dialog.style.width = box.w + 'px';
}

// The pace mark's line with the pad ("paused", "50 %": it is the bar's, which the pad
// hides): `width` CSS px from x, MARK_HEIGHT high from y, never over the picture.
function placeMark(mark, x, y, width) {
  place(mark, x, y);
  mark.style.width = width + 'px';
  mark.style.height = MARK_HEIGHT + 'px';
}

// Without the pad the stage fills the window above the bar (the whole screen in full
// screen), cut to whole device pixels.
function layOut() {
  if (padShown && !ended) {
    layOutWithPad();
    return;
  }
  stage.style.left = stage.style.top = '';
  const mark = document.getElementById('pace');
  mark.style.left = mark.style.top = mark.style.width = mark.style.height = '';
  const ratio = window.devicePixelRatio || 1;
  const full = document.fullscreenElement === stage;
  const height = full ? window.innerHeight : window.innerHeight - bar.offsetHeight;
  stage.style.width = Math.floor(window.innerWidth * ratio) / ratio + 'px';
  stage.style.height = Math.max(0, Math.floor(height * ratio)) / ratio + 'px';
}
window.addEventListener('resize', layOut);
document.addEventListener('fullscreenchange', layOut);
new ResizeObserver(layOut).observe(bar);
// New insets (the phone turned, a notch on the other side) lay the page out again.
new ResizeObserver(() => { if (padShown) layOut(); }).observe(probe, { box: 'border-box' });
layOut();

on('setting', ({ name, value }) => {
  if (name !== 'paceButtons') return;
  paceButtons = value;
  if (padShown) layOut();
});

on('touchpad', ({ shown }) => {
  padShown = shown;
  document.body.classList.toggle('touch', shown);
  layOut();
});

// Full screen for the stage alone (F11, Alt+Enter, the bar's button); a phone's
// full screen is the whole page's (web/phone.js), so that its pad stays in view.
export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen();
  else if (stage.requestFullscreen) stage.requestFullscreen().catch((e) => show('full screen: ' + e.message, true));
}
document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);

// The end: the page that offers to play again, instead of the stage and the bar.
on('ended', () => {
  if (headless) return;
  ended = true;
  if (document.fullscreenElement) document.exitFullscreen();
  document.body.classList.add('ended');
  document.getElementById('again').focus();
});
document.getElementById('again').addEventListener('click', () => location.reload());
