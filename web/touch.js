// SPDX-License-Identifier: GPL-2.0-or-later
// The on-screen pad of the browser edition: the D-pad (diagonals included), CROSS,
// CIRCLE, SQUARE, TRIANGLE, START, SELECT and a leave button, as HTML buttons around
// the console's picture (never drawn into it); web/layout.js says where they go. The
// buttons' labels, names and keys come from the shell's key table (the `keys` event):
// each button stands for the keys the game reads for its console button, sent to the
// page as key events, so the back-end's key path (platform/host/browser.cpp) takes
// them as it takes the keyboard's. A diagonal holds the keys of its two directions.
// Pointer Events: each finger is a pointer of its own, and a finger that slides onto
// another button moves the press there. The pad shows when the page is touched and
// hides when a key or a gamepad is used; the leave dialog's answers show while the
// game's side has the dialog open. The pace buttons (pause, one frame) show when the
// player's setting asks for them (paceButtons in the settings panel, web/settings.js,
// which a pad button opens), the pause button lit while the game is held.
// For the keyboard and assistive technology each button is a named button in a named
// group: Tab reaches it, Enter or Space on it presses it (and never reaches the game as
// the key it is), and a click that no pointer made (a screen reader's) taps it.
import { setVibration, vibrationOn } from './cues.js';
import { on, tell } from './events.js';
import { PAD_CLUSTERS } from './layout.js';
import { headless } from './options.js';
import { padsConnected } from './pads.js';
import { toggleFullscreen } from './phone.js';

// A press lasts at least this long, so that the page's next turn of the game (on a
// timer at the console's next event, a blank away at most) takes even the shortest tap.
const MIN_PRESS_MS = 40;
const VIBRATE_MS = 12;
// What a button does other than hold its keys down, by its name.
const ROLES = { leave: 'leave', quit: 'answer', back: 'answer', vibrate: 'vibrate', fullscreen: 'fullscreen',
                settings: 'settings', pause: 'pace', step: 'pace' };
// The clusters' names, as a screen reader says them.
const CLUSTER_NAMES = { dpad: 'Directions', face: 'Face buttons', 'menu-left': 'Select', 'menu-right': 'Start',
                        'system-left': 'Leave, settings and pace', 'system-right': 'Vibration and full screen',
                        dialog: 'Leave dialog' };

const pad = document.createElement('div');
pad.id = 'touchpad';
pad.hidden = true;
pad.setAttribute('role', 'group');
pad.setAttribute('aria-label', 'Touch pad');
let vibrateButton = null, pauseButton = null, dialog = null, paceShown = false, held = false;

//--------------------------------------------------------------------------------
// The buttons, from the key table's pad: {name, button, label, text, codes}.

// The pad's own buttons beside the game's: the vibration switch, full screen, and the
// pace keys' (P: pause and go on; the period key: one frame while paused).
const OWN = { vibrate: { label: '', text: 'Vibration' }, fullscreen: { label: 'Full', text: 'Full screen' },
              settings: { label: '\u2699', text: 'Settings' },
              pause: { label: 'Pause', text: 'Pause', codes: ['KeyP'] },
              step: { label: 'Step', text: 'Step one frame', codes: ['Period'] } };

// The key table's entry for a button; a diagonal ("up-left") is made of its two
// directions' entries.
function entryOf(byName, name) {
  if (byName.has(name)) return byName.get(name);
  if (OWN[name]) return { name, codes: [], ...OWN[name] };
  const [a, b] = name.split('-').map((part) => byName.get(part));
  return { name, label: '', text: `${a.text}-${b.text.toLowerCase()}`, codes: [...a.codes, ...b.codes] };
}

function makeButton(entry) {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'touch ' + entry.name;
  b.dataset.name = entry.name;
  b.dataset.role = ROLES[entry.name] || 'key';
  if (entry.codes.length) b.dataset.codes = entry.codes.join(' ');
  b.textContent = entry.label;
  b.setAttribute('aria-label', entry.text);
  return b;
}

function build(table) {
  const byName = new Map(table.pad.map((entry) => [entry.name, entry]));
  for (const [name, cells] of Object.entries(PAD_CLUSTERS)) {
    const cluster = document.createElement('div');
    cluster.className = 'cluster ' + name;
    cluster.setAttribute('role', 'group');
    cluster.setAttribute('aria-label', CLUSTER_NAMES[name]);
    for (const cell of cells)
      cluster.appendChild(cell ? makeButton(entryOf(byName, cell)) : document.createElement('span'));
    pad.appendChild(cluster);
  }
  vibrateButton = pad.querySelector('button.vibrate');
  dialog = pad.querySelector('.cluster.dialog');
  dialog.hidden = !dialogOpen;
  pauseButton = pad.querySelector('button.pause');
  showPace();
  showVibrate();
  document.body.append(pad);
}

//--------------------------------------------------------------------------------
// Keys: a count of the buttons holding each code down, so that UP-LEFT and UP held
// together let UP go only when both are.

const holding = new Map();  // code -> number of presses holding it

// The key's `key` as a US keyboard gives it: "z" for KeyZ, the code itself for a named key.
const keyOf = (code) => (/^Key[A-Z]$/.test(code) ? code.slice(3).toLowerCase() : code);

function sendKey(type, code) {
  window.dispatchEvent(new KeyboardEvent(type, { code, key: keyOf(code), bubbles: true, cancelable: true }));
}

function hold(codes) {
  for (const code of codes) {
    const n = holding.get(code) || 0;
    holding.set(code, n + 1);
    if (n === 0) sendKey('keydown', code);
  }
}

function letGo(codes) {
  for (const code of codes) {
    const n = holding.get(code) || 0;
    if (n <= 1) {
      holding.delete(code);
      if (n === 1) sendKey('keyup', code);
    } else {
      holding.set(code, n - 1);
    }
  }
}

//--------------------------------------------------------------------------------
// Presses: each pointer (finger) holds the button under it.

let vibrate = vibrationOn();  // the cues' setting too (web/cues.js)
const presses = new Map();  // pointerId -> { button, codes, since }

// The pace buttons, shown as the setting says; the pause button pressed (lit, touch.css)
// while the player holds the game, however it was held (P, the button).
function showPace() {
  for (const b of [pauseButton, pad.querySelector('button.step')]) b.hidden = !paceShown;
  pauseButton.setAttribute('aria-pressed', String(held));
}

// The settings panel's changes of the pad's settings.
on('setting', ({ name, value }) => {
  if (name === 'paceButtons') paceShown = value;
  else if (name === 'haptic_cue') vibrate = value;
  else return;
  if (!vibrateButton) return;  // shown so once the pad is made
  showPace();
  showVibrate();
});

function showVibrate() {
  vibrateButton.textContent = vibrate ? 'Vib on' : 'Vib off';
  vibrateButton.setAttribute('aria-label', vibrateButton.textContent + ' (vibration)');  // the text, then what it is
  vibrateButton.setAttribute('aria-pressed', String(vibrate));
}

function codesOf(b) {
  return b && b.dataset.codes ? b.dataset.codes.split(' ') : [];
}

function buttonAt(x, y) {
  const element = document.elementFromPoint(x, y);
  const b = element && element.closest('button.touch');
  return b && pad.contains(b) && !b.closest('[hidden]') ? b : null;
}

function press(pointerId, b) {
  const codes = codesOf(b);
  presses.set(pointerId, { button: b, codes, since: performance.now() });
  if (!b) return;
  b.classList.add('pressed');
  if (vibrate && navigator.vibrate && b.dataset.role !== 'vibrate') navigator.vibrate(VIBRATE_MS);
  hold(codes);
  if (b.dataset.role === 'vibrate') {
    vibrate = !vibrate;
    setVibration(vibrate);
    showVibrate();
  } else if (b.dataset.role === 'fullscreen') {
    toggleFullscreen();
  }
}

// Lets the press go, no sooner than MIN_PRESS_MS after it began.
function release(pointerId) {
  const p = presses.get(pointerId);
  if (!p) return;
  presses.delete(pointerId);
  if (!p.button) return;
  const wait = p.since + MIN_PRESS_MS - performance.now();
  const done = () => {
    p.button.classList.toggle('pressed', [...presses.values()].some((q) => q.button === p.button));
    letGo(p.codes);
    // The settings panel opens as the press ends: the page behind it then takes no
    // pointer, the press's end among them.
    if (p.button.dataset.role === 'settings') tell('settings');
  };
  if (wait > 0) setTimeout(done, wait);
  else done();
}

pad.addEventListener('pointerdown', (e) => {
  e.preventDefault();
  release(e.pointerId);
  press(e.pointerId, buttonAt(e.clientX, e.clientY));
});
// A finger keeps its pointer (touch pointers stay with the button they began on), so
// its moves come here wherever it goes: the press follows it onto another button.
pad.addEventListener('pointermove', (e) => {
  const p = presses.get(e.pointerId);
  if (!p) return;
  const b = buttonAt(e.clientX, e.clientY);
  // Only the game's buttons pass a press on; the others act once, where touched.
  if (b === p.button || (p.button && p.button.dataset.role !== 'key') || (b && b.dataset.role !== 'key')) return;
  release(e.pointerId);
  press(e.pointerId, b);
});
for (const type of ['pointerup', 'pointercancel']) pad.addEventListener(type, (e) => release(e.pointerId));

// The keyboard on a focused pad button: Enter or Space holds it while down, and is not
// the game's (this listener comes before the game's, which its main adds).
const padButtonOf = (target) => (target instanceof Element && pad.contains(target) ? target.closest('button.touch') : null);
const ACTIVATE = new Set(['Enter', ' ']);
for (const type of ['keydown', 'keyup']) {
  addEventListener(type, (e) => {
    const b = padButtonOf(e.target);
    if (!b || !ACTIVATE.has(e.key)) return;
    e.stopImmediatePropagation();
    e.preventDefault();
    if (type === 'keyup') release('keyboard');
    else if (!e.repeat) press('keyboard', b);
  }, true);
}
// A click that no pointer made (a screen reader's activation): a tap.
pad.addEventListener('click', (e) => {
  const b = padButtonOf(e.target);
  if (e.detail !== 0 || !b || presses.has('assist')) return;
  press('assist', b);
  release('assist');
});

//--------------------------------------------------------------------------------
// The leave dialog's answers show while the dialog is open, however it was opened (a
// key, the pad's leave button, a gamepad), as the game's side tells it.

let dialogOpen = false;
on('dialog', ({ open }) => {
  dialogOpen = open;
  if (dialog) dialog.hidden = !open;
});
on('pace', (pace) => {
  held = pace.held;
  if (pauseButton) showPace();
});

//--------------------------------------------------------------------------------
// Showing and hiding: a touch anywhere shows the pad, a key of the keyboard or a
// gamepad's button hides it.

let shown = false;

function apply() {
  pad.hidden = !shown;
  if (!shown) for (const id of [...presses.keys()]) release(id);
  tell('touchpad', { shown });
}

function show(visible) {
  if (visible === shown) return;
  shown = visible;
  if (vibrateButton) apply();  // else once the pad is made
}

// No long-press menu while the pad shows (over the picture either).
addEventListener('contextmenu', (e) => {
  if (shown && !e.target.closest('#messages')) e.preventDefault();
});
addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch') show(true);
}, true);
addEventListener('keydown', (e) => {
  // Not the pad's own keys, nor a phone's volume buttons (which some browsers report),
  // nor the keys that move the focus (to the pad, among others).
  if (!e.isTrusted || !e.code || e.key.startsWith('AudioVolume') || e.key === 'Tab' || e.key === 'Shift') return;
  show(false);
}, true);

// Gamepads are read only while one is plugged in and the pad shows, a few times a
// second, to see whether one is in use (never before one has come: reading them makes
// the browser look for them from then on, web/pads.js).
let padWatch = 0;
function watchGamepads() {
  const pads = navigator.getGamepads ? [...navigator.getGamepads()].filter((g) => g && g.connected) : [];
  const used = pads.some((g) => g.buttons.some((b) => b.pressed) || g.axes.some((a) => Math.abs(a) > 0.5));
  if (used) show(false);
  if (!pads.length || !shown) {
    clearInterval(padWatch);
    padWatch = 0;
  }
}
function startWatchingGamepads() {
  if (!padWatch && shown && padsConnected()) padWatch = setInterval(watchGamepads, 200);
}
on('gamepad', startWatchingGamepads);
addEventListener('pointerdown', startWatchingGamepads, true);

// The pad is made once the key table has come (a test run has none), showing if the
// page was touched meanwhile or is on a phone or tablet (a coarse pointer only).
if (!headless) {
  on('keys', ({ table }) => {
    build(table);
    if (matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches) shown = true;
    if (shown) apply();
  });
}
