// SPDX-License-Identifier: GPL-2.0-or-later
// The page's settings panel: the settings a player changes in play, made from the
// module's table of them (tw_settings_table: each one's name, text, values, the words
// for them and its default) and the page's own (the touch pad's pace buttons, and
// listening for game controllers however the player plays, web/pads.js),
// as a modal dialog beside the canvas. F2 (the module tells it), the bar's Settings
// button and the touch pad's open it; Escape, F2, its Close button (in its heading,
// which stays in sight while the rows scroll), a tap or click outside it or a
// gamepad's B close it, the focus going back where it was. Touch and the mouse work its native
// controls (a checkbox, a list, a slider), the keyboard too (Tab, the arrows, Space,
// Enter on a checkbox); a gamepad's D-pad chooses a row (up, down) and changes it
// (left, right), as the module tells it: while the panel is open the game sees no
// button. The sound keys (M, - and +, as the module tells them) change the volume and
// mute here too, said in the live region. A change takes effect at once and is kept in localStorage under
// 'tumblerwerk.' and the setting's name ('on' or 'off' for a flag, else the number),
// read as the page starts (the cues keep theirs where web/cues.js always has:
// tumblerwerk.vibrate and tumblerwerk.visibleCue). What a setting does: the game speed and the hold while
// hidden are the module's (tw_set_speed, tw_set_hold_when_hidden; the [ and ] keys
// tell their speed, kept as the setting), the cues' are web/cues.js's, and the rest
// are told as `setting` events {name, value} (web/events.js) to the module they are
// for: the volume and mute to web/sound.js, whole_scale to web/picture.js, the pace
// buttons and the vibration to web/touch.js, gamepads to web/pads.js.
// The panel's keys are taken by a listener on the window ahead of the game's and of
// web/control_keys.js, which keeps a control's Enter and Space from the game.
import { setVibration, setVisibleCue, vibrationOn, visibleCueOn } from './cues.js';
import { on, tell } from './events.js';
import { speed as speedAsked } from './options.js';

const PREFIX = 'tumblerwerk.';
const FLAG_SHOWN = ['off', 'on'];
// The page's own setting beside the module's table.
const PAGE_SETTINGS = [{ name: 'paceButtons', text: 'Pause and step on the touch pad', values: [false, true],
                         shown: FLAG_SHOWN, default: false },
                       { name: 'gamepads', text: 'Always listen for game controllers', values: [false, true],
                         shown: FLAG_SHOWN, default: false }];
// The settings kept by the module that does what they say.
const OWNED = { haptic_cue: { now: vibrationOn, keep: setVibration },
                visible_cue: { now: visibleCueOn, keep: setVisibleCue } };
// A list of more values than this is a slider.
const MOST_LISTED = 5;

let module = null, started = false;
let settings = [];  // the table's entries and the page's
const values = new Map();  // name -> value now
const controls = new Map();  // name -> its input or select

const encoded = (value) => (typeof value === 'boolean' ? FLAG_SHOWN[Number(value)] : String(value));

// The kept value of a setting, if it is one of its values; else its default.
function kept(setting) {
  if (OWNED[setting.name]) return OWNED[setting.name].now();
  const text = localStorage.getItem(PREFIX + setting.name);
  const at = setting.values.map(encoded).indexOf(text);
  return at < 0 ? setting.default : setting.values[at];
}

// What the module does of a setting, once the console has started.
function tellModule(name, value) {
  if (!started) return;
  if (name === 'speed') module._tw_set_speed(value);
  else if (name === 'pause_on_focus_loss') module._tw_set_hold_when_hidden(value ? 1 : 0);
}

function apply(name, value) {
  tellModule(name, value);
  tell('setting', { name, value });
}

// The player's change: kept, done, shown.
function change(setting, value) {
  values.set(setting.name, value);
  if (OWNED[setting.name]) OWNED[setting.name].keep(value);
  else localStorage.setItem(PREFIX + setting.name, encoded(value));
  apply(setting.name, value);
  showValue(setting);
}

//--------------------------------------------------------------------------------
// The panel.

const panel = document.createElement('dialog');
panel.id = 'settings-panel';
panel.setAttribute('aria-labelledby', 'settings-title');
panel.innerHTML = `
  <div class="settings-head"><h2 id="settings-title">Settings</h2>
    <button type="button" id="settings-close">Close</button></div>
  <div class="settings-body">
    <div id="settings-rows"></div>
    <p class="settings-keys">Tab, or a gamepad's up and down: a setting. The arrow keys, Space, or left and right: its value. Escape, F2 or B: close.</p>
  </div>`;
const rows = panel.querySelector('#settings-rows');
const closeButton = panel.querySelector('#settings-close');
document.body.append(panel);

const style = document.createElement('style');
style.textContent = `
  #settings-panel { background: #181818; color: #ddd; border: 1px solid #555; min-width: 18em; max-width: 90vw;
                    max-height: 90vh; padding: 0; overflow: hidden; }
  #settings-panel[open] { display: flex; flex-direction: column; }
  #settings-panel::backdrop { background: rgba(0, 0, 0, 0.6); }
  #settings-panel .settings-head { display: flex; align-items: center; justify-content: space-between; gap: 16px;
                                   padding: 8px 16px; border-bottom: 1px solid #333; }
  #settings-panel h2 { margin: 0; font-size: 18px; }
  #settings-panel .settings-head button { min-width: 44px; min-height: 44px; padding: 0 12px; }
  #settings-panel .settings-body { overflow: auto; padding: 0 16px 8px; overscroll-behavior: contain;
                                   touch-action: pan-y; }
  #settings-panel .row { display: flex; align-items: center; justify-content: space-between; gap: 16px;
                         min-height: 44px; }
  #settings-panel input[type=checkbox] { width: 24px; height: 24px; }
  #settings-panel select, #settings-panel button { font: inherit; min-height: 32px; }
  #settings-panel .settings-keys { color: #aaa; font-size: 12px; }
  #settings-panel output { min-width: 4em; text-align: right; }`;
document.head.append(style);

function showValue(setting) {
  const control = controls.get(setting.name);
  if (!control) return;
  const value = values.get(setting.name);
  const at = setting.values.indexOf(value);
  if (control.type === 'checkbox') {
    control.checked = value;
  } else if (control.type === 'range') {
    control.value = String(value);
    control.setAttribute('aria-valuetext', setting.shown[at]);
    control.nextElementSibling.textContent = setting.shown[at];
  } else {
    control.value = String(at);
  }
}

function makeRow(setting) {
  const row = document.createElement('div');
  row.className = 'row';
  const label = document.createElement('label');
  label.textContent = setting.text;
  label.htmlFor = 'setting-' + setting.name;
  row.append(label);
  let control;
  if (typeof setting.default === 'boolean') {
    control = document.createElement('input');
    control.type = 'checkbox';
    control.addEventListener('change', () => change(setting, control.checked));
    row.append(control);
  } else if (setting.values.length > MOST_LISTED) {
    control = document.createElement('input');
    control.type = 'range';
    control.min = String(setting.values[0]);
    control.max = String(setting.values[setting.values.length - 1]);
    control.step = String(setting.values[1] - setting.values[0]);
    control.addEventListener('input', () => change(setting, Number(control.value)));
    const output = document.createElement('output');
    output.htmlFor = 'setting-' + setting.name;
    output.setAttribute('aria-hidden', 'true');  // the slider says its value itself
    const group = document.createElement('span');
    group.append(control, output);
    row.append(group);
  } else {
    control = document.createElement('select');
    setting.shown.forEach((text, i) => control.add(new Option(text, String(i))));
    control.addEventListener('change', () => change(setting, setting.values[Number(control.value)]));
    row.append(control);
  }
  control.id = 'setting-' + setting.name;
  control.dataset.name = setting.name;
  controls.set(setting.name, control);
  rows.append(row);
  showValue(setting);
}

// A row's value one step along its values (a gamepad's left and right; on a
// checkbox the arrow keys too), staying at the ends.
function step(setting, steps) {
  const at = setting.values.indexOf(values.get(setting.name));
  const next = setting.values[Math.max(0, Math.min(setting.values.length - 1, at + steps))];
  if (next !== values.get(setting.name)) change(setting, next);
}

// In the order Tab goes: Close, in the heading, then the rows.
const focusable = () => [closeButton, ...controls.values()];
const settingOf = (element) => settings.find((s) => element && s.name === element.dataset.name);
const settingNamed = (name) => settings.find((s) => s.name === name);

// The next or previous row's control (a gamepad's up and down), staying at the ends.
function moveFocus(steps) {
  const all = focusable();
  const at = all.indexOf(document.activeElement);
  all[Math.max(0, Math.min(all.length - 1, at < 0 ? 0 : at + steps))].focus();
}

let opener = null;

export function openPanel() {
  if (panel.open || !settings.length) return;
  opener = document.activeElement;
  for (const setting of settings) showValue(setting);
  panel.showModal();
  controls.values().next().value.focus();
  if (module) module._tw_settings_panel(1);
}

export function closePanel() {
  if (panel.open) panel.close();
}

function togglePanel() {
  if (panel.open) closePanel();
  else openPanel();
}

// The close event comes a task after the panel closed (by Escape among others): one
// opened again meanwhile stays open.
panel.addEventListener('close', () => {
  if (panel.open) return;
  if (module) module._tw_settings_panel(0);
  if (opener && opener.isConnected && opener !== document.body) opener.focus();
  else document.activeElement?.blur();
  opener = null;
});
closeButton.addEventListener('click', closePanel);

// A tap or a click outside the panel (on the backdrop, which is the panel's own as an
// event target) closes it; one that began inside, or on the page before the panel
// opened (the touch pad's button opens it as its press ends), does not.
let pressedOutside = false;
const outside = (e) => {
  const box = panel.getBoundingClientRect();
  return e.target === panel && (e.clientX < box.left || e.clientX > box.right || e.clientY < box.top ||
                                e.clientY > box.bottom);
};
panel.addEventListener('pointerdown', (e) => { pressedOutside = outside(e); });
panel.addEventListener('click', (e) => {
  if (pressedOutside && outside(e)) closePanel();
  pressedOutside = false;
});

// The keys within: Tab and Shift+Tab go round its controls (the page behind is
// inert); on a checkbox up and down go to the next row, left and right and Enter
// change it. The select and the slider take the arrows themselves. On the window, so
// as to come before web/control_keys.js (imported after this), which keeps Enter
// from the game.
addEventListener('keydown', (e) => {
  if (!panel.open || !(e.target instanceof Element) || !panel.contains(e.target)) return;
  const all = focusable();
  const target = e.target;
  if (e.key === 'Tab') {
    const edge = e.shiftKey ? all[0] : all[all.length - 1];
    if (target === edge || !all.includes(target)) {
      e.preventDefault();
      (e.shiftKey ? all[all.length - 1] : all[0]).focus();
    }
    return;
  }
  if (target.type !== 'checkbox') return;
  const setting = settingOf(target);
  const moves = { ArrowUp: () => moveFocus(-1), ArrowDown: () => moveFocus(1), ArrowLeft: () => step(setting, -1),
                  ArrowRight: () => step(setting, 1), Enter: () => change(setting, !values.get(setting.name)) };
  if (!moves[e.key]) return;
  e.preventDefault();
  moves[e.key]();
}, true);

// A gamepad's press while the panel is open, as the module reads the pads.
function padMove(move) {
  if (!panel.open) return;
  if (move === 'back') closePanel();
  else if (move === 'up' || move === 'down') moveFocus(move === 'up' ? -1 : 1);
  else {
    const setting = settingOf(document.activeElement);
    if (setting) step(setting, move === 'left' ? -1 : 1);
  }
}

// The sound keys (M, - and +), as the window has them: mute turns the sound off or on,
// a volume step changes the volume (staying within its values) and turns the sound on.
// The change is the panel's own (kept, done, shown), and said.
function soundKey(volumeStep) {
  const volume = settingNamed('volume'), mute = settingNamed('mute');
  if (!volume || !mute) return;
  if (volumeStep === 0) {
    change(mute, !values.get('mute'));
    say(mute);
    return;
  }
  if (values.get('mute')) change(mute, false);
  const next = values.get('volume') + volumeStep;
  const at = Math.max(volume.values[0], Math.min(volume.values[volume.values.length - 1], next));
  if (at !== values.get('volume')) change(volume, at);
  say(volume);
}

// A setting's text and its value, as the panel shows them ("Volume 60 %"), in the
// live region (web/said.js).
function say(setting) {
  const value = values.get(setting.name);
  tell('said', { text: setting.text + ' ' + setting.shown[setting.values.indexOf(value)] });
}

// The module's calls on the panel (browser_page.h), beside web/bridge.js's.
export const settingsCalls = {
  settings: togglePanel,
  settingsMove: padMove,
  speed(percent) {  // the [ and ] keys
    const setting = settingNamed('speed');
    if (!setting) return;
    values.set('speed', percent);
    localStorage.setItem(PREFIX + 'speed', encoded(percent));
    showValue(setting);
  },
  toggleMute: () => soundKey(0),
  stepVolume: soundKey,
};

//--------------------------------------------------------------------------------
// The bar's button, and the settings read as the module comes.

const open = document.createElement('button');
open.id = 'settings';
open.textContent = 'Settings';
open.title = 'Settings (F2)';
open.setAttribute('aria-haspopup', 'dialog');
document.getElementById('bar').insertBefore(open, document.getElementById('fullscreen'));
open.addEventListener('click', openPanel);
on('settings', togglePanel);

on('loaded', ({ module: loaded }) => {
  module = loaded;
  settings = [...JSON.parse(module.UTF8ToString(module._tw_settings_table())), ...PAGE_SETTINGS];
  for (const setting of settings) {
    values.set(setting.name, kept(setting));
    makeRow(setting);
  }
  // The address's ?speed wins over the kept speed for this page (as the command line
  // over settings.ini), and is not kept.
  if (speedAsked !== null) values.set('speed', Number(speedAsked));
  for (const [name, value] of values) tell('setting', { name, value });
});

on('started', () => {
  started = true;
  for (const name of ['speed', 'pause_on_focus_loss']) if (values.has(name)) tellModule(name, values.get(name));
});
on('ended', closePanel);
