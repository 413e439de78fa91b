// SPDX-License-Identifier: GPL-2.0-or-later
// The on-screen pad of the browser edition: the D-pad (diagonals included), CROSS,
// CIRCLE, SQUARE, TRIANGLE, START, SELECT and a leave button, as HTML buttons around
// the console's picture (never drawn into it), with the two phone layouts: landscape
// (the pad in the side margins, half-transparent over the picture's edges where they
// are too narrow) and portrait (the picture across the top, the pad below it).
// Presses reach the game as the keyboard's keys do: each button stands for the key
// codes of the keyboard's layout (platform/host/browser_input.cpp), sent to the page
// as key events, so the back-end's key path (browser.cpp) takes them as it takes the
// keyboard's.
// Pointer Events: each finger is a pointer of its own, and a finger that slides onto
// another button moves the press there. The pad shows when the page is touched and
// hides when a key or a gamepad is used. page.js asks layout() where the picture goes.
'use strict';

(function () {
  const WIDTH = 480, HEIGHT = 272;
  const headless = new URLSearchParams(location.search).has('headless');
  // A press lasts at least this long, so that the page's next turn of the game (on a
  // timer at the console's next event, a blank away at most) takes even the shortest tap.
  const MIN_PRESS_MS = 40;
  const VIBRATE_MS = 12;
  const VIBRATE_SETTING = 'tumblerwerk.vibrate';

  // Each button: its name (also its class), its label, the key codes it holds down.
  const KEY_NAMES = { ArrowUp: 'ArrowUp', ArrowDown: 'ArrowDown', ArrowLeft: 'ArrowLeft', ArrowRight: 'ArrowRight',
                      KeyZ: 'z', KeyX: 'x', KeyA: 'a', KeyS: 's', Enter: 'Enter', Backspace: 'Backspace',
                      Escape: 'Escape' };
  const DPAD = [  // row by row, the middle left empty
    ['up-left', '', ['ArrowUp', 'ArrowLeft']], ['up', '\u25b2', ['ArrowUp']], ['up-right', '', ['ArrowUp', 'ArrowRight']],
    ['left', '\u25c0', ['ArrowLeft']], null, ['right', '\u25b6', ['ArrowRight']],
    ['down-left', '', ['ArrowDown', 'ArrowLeft']], ['down', '\u25bc', ['ArrowDown']],
    ['down-right', '', ['ArrowDown', 'ArrowRight']],
  ];
  const FACE = [
    null, ['triangle', '\u25b3', ['KeyS']], null,
    ['square', '\u25a1', ['KeyA']], null, ['circle', '\u25cb', ['KeyX']],
    null, ['cross', '\u2715', ['KeyZ']], null,
  ];
  const MENU = [['select', 'SELECT', ['Backspace']], ['start', 'START', ['Enter']]];

  //--------------------------------------------------------------------------------
  // The buttons.

  const pad = document.createElement('div');
  pad.id = 'touchpad';
  pad.hidden = true;

  function button(parent, [name, label, codes], role = 'key') {
    const b = document.createElement('button');
    b.type = 'button';
    b.className = 'touch ' + name;
    b.dataset.name = name;
    b.dataset.role = role;
    if (codes) b.dataset.codes = codes.join(' ');
    b.textContent = label;
    b.tabIndex = -1;  // the keyboard's Enter never lands on a pad button
    b.setAttribute('aria-label', name);
    parent.appendChild(b);
    return b;
  }

  function cluster(name, cells) {
    const c = document.createElement('div');
    c.className = 'cluster ' + name;
    for (const cell of cells) {
      if (cell) button(c, cell);
      else c.appendChild(document.createElement('span'));
    }
    pad.appendChild(c);
    return c;
  }

  const dpad = cluster('dpad', DPAD);
  const face = cluster('face', FACE);
  const select = cluster('menu-left', [MENU[0]]);
  const start = cluster('menu-right', [MENU[1]]);
  const system = document.createElement('div');
  system.className = 'cluster system-left';
  button(system, ['leave', 'Leave', ['Escape']], 'leave');
  pad.appendChild(system);
  const settings = document.createElement('div');
  settings.className = 'cluster system-right';
  const vibrateButton = button(settings, ['vibrate', '', null], 'vibrate');
  button(settings, ['fullscreen', 'Full', null], 'fullscreen');
  pad.appendChild(settings);
  // The leave dialog's answers by touch, shown over the picture while the dialog is
  // open (lookAtDialog).
  const dialog = document.createElement('div');
  dialog.className = 'cluster dialog';
  dialog.hidden = true;
  button(dialog, ['quit', 'Quit', ['Enter']], 'answer');
  button(dialog, ['back', 'Back', ['Escape']], 'answer');
  pad.appendChild(dialog);

  //--------------------------------------------------------------------------------
  // Keys: a count of the buttons holding each code down, so that UP-LEFT and UP held
  // together let UP go only when both are.

  const holding = new Map();  // code -> number of presses holding it

  function sendKey(type, code) {
    window.dispatchEvent(new KeyboardEvent(type, { code, key: KEY_NAMES[code], bubbles: true, cancelable: true }));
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

  let vibrate = localStorage.getItem(VIBRATE_SETTING) !== 'off';
  const presses = new Map();  // pointerId -> { button, codes, since }

  function showVibrate() {
    vibrateButton.textContent = vibrate ? 'Vib on' : 'Vib off';
    vibrateButton.setAttribute('aria-pressed', String(vibrate));
  }
  showVibrate();

  function codesOf(b) {
    return b && b.dataset.codes ? b.dataset.codes.split(' ') : [];
  }

  function buttonAt(x, y) {
    const element = document.elementFromPoint(x, y);
    const b = element && element.closest('button.touch');
    return b && pad.contains(b) && !b.closest('[hidden]') ? b : null;
  }

  // The dialog's answers show while the leave dialog is open, as the game's side has it
  // (a key, the pad's leave button or a gamepad opened it): looked at when the picture
  // changes, as it does when the dialog opens or closes, and when the pad comes back.
  function lookAtDialog() {
    // (Not before the module has started: its functions are not there yet.)
    if (window.Module && Module.calledRun) dialog.hidden = Module._tw_dialog_open() !== 1;
  }

  function press(pointerId, b) {
    const codes = codesOf(b);
    presses.set(pointerId, { button: b, codes, since: performance.now() });
    if (!b) return;
    b.classList.add('pressed');
    if (vibrate && navigator.vibrate && b.dataset.role !== 'vibrate') navigator.vibrate(VIBRATE_MS);
    hold(codes);
    lookAtDialog();  // the key went to the game's side at once: Leave opens, Back closes
    if (b.dataset.role === 'vibrate') {
      vibrate = !vibrate;
      localStorage.setItem(VIBRATE_SETTING, vibrate ? 'on' : 'off');
      showVibrate();
    } else if (b.dataset.role === 'fullscreen' && window.twPhone) window.twPhone.toggleFullscreen();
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
  // No long-press menu while the pad shows (over the picture either).
  addEventListener('contextmenu', (e) => {
    if (shown && !e.target.closest('#messages')) e.preventDefault();
  });

  //--------------------------------------------------------------------------------
  // Showing and hiding: a touch anywhere shows the pad, a key of the keyboard or a
  // gamepad's button hides it.

  let shown = false;

  function show(on) {
    if (on === shown) return;
    shown = on;
    pad.hidden = !on;
    if (on) lookAtDialog();
    document.body.classList.toggle('touch', on);
    if (!on) for (const id of [...presses.keys()]) release(id);
    dispatchEvent(new Event('resize'));  // page.js lays the page out again
  }

  addEventListener('pointerdown', (e) => {
    if (e.pointerType === 'touch') show(true);
  }, true);
  addEventListener('keydown', (e) => {
    // Not the pad's own keys, nor a phone's volume buttons (which some browsers report).
    if (!e.isTrusted || !e.code || e.key.startsWith('AudioVolume')) return;
    show(false);
  }, true);

  // Gamepads are read only while one is plugged in and the pad shows, a few times a
  // second, to see whether one is in use.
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
    if (!padWatch && shown) padWatch = setInterval(watchGamepads, 200);
  }
  addEventListener('gamepadconnected', startWatchingGamepads);
  addEventListener('pointerdown', startWatchingGamepads, true);

  //--------------------------------------------------------------------------------
  // The layouts. The safe area (notches, rounded corners) is read from the CSS
  // environment through an element that takes its insets as padding.

  const probe = document.createElement('div');
  probe.id = 'safe-area';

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

  // Places the stage (the canvas's box) and the pad; false when the pad is hidden
  // (page.js then lays the page out itself).
  function layout(stage, bar) {
    if (!shown || document.body.classList.contains('ended')) {
      stage.style.left = stage.style.top = '';
      return false;
    }
    const ratio = window.devicePixelRatio || 1;
    const safe = safeArea();
    const left = safe.left, top = safe.top;
    const right = innerWidth - safe.right;
    const bottom = innerHeight - Math.max(safe.bottom, bar.offsetHeight);
    const width = Math.max(0, right - left), height = Math.max(0, bottom - top);
    const portrait = innerHeight > innerWidth;
    pad.classList.toggle('portrait', portrait);
    pad.classList.toggle('landscape', !portrait);

    // The button size: as large as the room allows, 48 to 64 CSS px.
    const unit = Math.max(48, Math.min(64, Math.floor(portrait ? (width - 5 * GAP) / 6 : (height - 4 * GAP) / 6.5)));
    pad.style.setProperty('--unit', unit + 'px');
    const cluster = 3 * unit;
    const small = 48;  // the system buttons' side
    const menuWidth = Math.round(unit * 1.5);
    let scale, box;
    if (portrait) {
      // The picture across the top: the largest whole-number scale of the width that
      // leaves the pad its room below.
      const room = height - (cluster + small * 2 + GAP * 5);
      scale = Math.max(1, Math.floor(Math.min(width * ratio / WIDTH, room * ratio / HEIGHT)));
      box = { x: left, y: top, w: width, h: (HEIGHT * scale + 0.5) / ratio };
      const below = box.y + box.h + GAP;
      place(system, left + GAP, below);
      place(settings, right - GAP - 2 * small - GAP, below);
      const middle = below + small + GAP + (bottom - (below + small + GAP) - small - GAP) / 2;
      const clusterY = Math.max(below + small + GAP, middle - cluster / 2);
      place(dpad, left + GAP * 2, clusterY);
      place(face, right - GAP * 2 - cluster, clusterY);
      const menuY = Math.min(bottom - small - GAP, clusterY + cluster + GAP);
      place(select, left + width / 2 - GAP - menuWidth, menuY);
      place(start, left + width / 2 + GAP, menuY);
      pad.classList.remove('over');
    } else {
      // The picture as large as whole numbers allow, the pad in the side margins.
      scale = Math.max(1, Math.floor(Math.min(width * ratio / WIDTH, height * ratio / HEIGHT)));
      box = { x: left, y: top, w: width, h: height };
      const margin = (width - WIDTH * scale / ratio) / 2;
      pad.classList.toggle('over', margin < cluster + GAP);
      place(system, left + GAP, top + GAP);
      place(settings, right - GAP - 2 * small - GAP, top + GAP);
      const clusterY = top + (height - cluster) / 2;
      place(dpad, left + GAP, clusterY);
      place(face, right - GAP - cluster, clusterY);
      place(select, left + GAP, bottom - GAP - small);
      place(start, right - GAP - menuWidth, bottom - GAP - small);
    }
    stage.style.left = Math.round(box.x * ratio) / ratio + 'px';
    stage.style.top = Math.round(box.y * ratio) / ratio + 'px';
    stage.style.width = Math.floor(box.w * ratio) / ratio + 'px';
    stage.style.height = Math.max(0, Math.floor(box.h * ratio)) / ratio + 'px';
    // The dialog's answers: in a row across the picture, below the middle where the
    // dialog is drawn.
    const shownHeight = HEIGHT * scale / ratio;
    place(dialog, box.x, box.y + (portrait ? 0 : (box.h - shownHeight) / 2) + shownHeight * 0.72);
    dialog.style.width = box.w + 'px';
    return true;
  }

  window.twTouch = { layout, shown: () => shown, pictureChanged: lookAtDialog };
  if (headless) return;  // a test run has no pad
  document.addEventListener('DOMContentLoaded', () => {
    document.body.append(probe, pad);
    // New insets (the phone turned, a notch on the other side) lay the page out again.
    new ResizeObserver(() => { if (shown) dispatchEvent(new Event('resize')); }).observe(probe, { box: 'border-box' });
    // A phone or tablet (a coarse pointer only) starts with the pad showing.
    if (matchMedia('(pointer: coarse)').matches && !matchMedia('(any-pointer: fine)').matches) show(true);
  });
}());
