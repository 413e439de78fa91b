// SPDX-License-Identifier: GPL-2.0-or-later
// What the page's tests share: the site served and headless Chromium (Debian's,
// driven by puppeteer-core), the desktop build to compare with, pages opened on a
// desktop or an emulated phone, fingers on the touch pad, and the waits. Each wait is
// on something the page reports, never on a stretch of time, so that a slow machine
// only makes them longer: the console's vertical blanks (window.tumblerwerk.vblanks():
// a turn of the console, which the page runs on its timers, passes the blanks that are
// due, and reads the keys and pads before it), a condition in the page, the picture
// standing still. The time given to each is a deadline only, for a page that never
// gets there.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/*_test.mjs
import { after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { serve } from '../../web/serve.mjs';

export const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const SITE = resolve(process.env.TW_SITE || join(ROOT, 'build/web/site'));
export const GAME = resolve(process.env.TW_GAME || join(ROOT, 'build/release/tumblerwerk'));
const MODULES = resolve(process.env.TW_NODE_MODULES || join(ROOT, 'build/web/node/node_modules'));
// Loads the tests' packages (web/package.json) from build/web/node.
export const requireModule = createRequire(join(MODULES, 'x.js'));
export const puppeteer = requireModule('puppeteer-core');

export const WIDTH = 480, HEIGHT = 272;

//----------------------------------------------------------------------------------
// The site and the browser.

// A folder of the test's own, the browser, and the address the site is served at,
// cross-origin isolated as ./web.sh serves it; `plainBase`: the same folder served as
// a plain static host serves it, without the isolation headers.
export let work, browser, base, plainBase;
let server, plainServer;

export const launch = () => puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                                headless: true, args: ['--no-sandbox'] });

// Serves a copy of the site at `base`, the example scripts beside it (scripts/), and
// opens the browser, before the file's tests; cleans up after them.
export function useSite() {
  before(async () => {
    work = mkdtempSync(join(tmpdir(), 'tw-web-'));
    cpSync(SITE, work, { recursive: true });
    cpSync(join(ROOT, 'examples'), join(work, 'scripts'), { recursive: true });
    server = await serve(work, 0);
    base = `http://127.0.0.1:${server.address().port}/`;
    plainServer = await serve(work, 0, '127.0.0.1', { isolated: false });
    plainBase = `http://127.0.0.1:${plainServer.address().port}/`;
    browser = await launch();
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) server.close();
    if (plainServer) plainServer.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });
}

// A copy of the site with assets removed or changed, served beside it.
export function siteVariant(name, change) {
  const dir = join(work, 'sites', name);
  cpSync(SITE, dir, { recursive: true });
  change(join(dir, 'assets'));
  return `${base}sites/${name}/`;
}

//----------------------------------------------------------------------------------
// The desktop build, for what the page must match.

// A copy of the game and its assets (from assets/, which the build puts beside it),
// less or changed as asked, so that runs with a missing or broken file leave the real
// assets alone. Returns its folder.
export function gameCopy(name, change = () => {}) {
  const dir = join(work, 'games', name);
  cpSync(join(ROOT, 'assets'), dir, { recursive: true });
  cpSync(GAME, join(dir, 'tumblerwerk'));
  change(dir);
  return dir;
}

// Runs the desktop game headless; returns its stdout and stderr lines, trace and status.
export function nativeRun(dir, args) {
  const trace = join(dir, 'run.trace');
  const run = spawnSync(join(dir, 'tumblerwerk'), ['--headless', '--trace', trace, ...args], { encoding: 'utf8' });
  return { out: lines(run.stdout), err: lines(run.stderr), trace: readFileSync(trace, 'utf8'), status: run.status };
}

function lines(text) {
  return text.split('\n').filter((line) => line !== '');
}

// An 8-bit RGB or RGBA PNG, not interlaced (what the game's --frames writes, and
// Chromium's screenshots), from a file or bytes, as RGBA bytes.
export function decodePng(file) {
  const data = Buffer.isBuffer(file) ? file : readFileSync(file);
  let pos = 8, width = 0, height = 0, channels = 0;
  const idat = [];
  while (pos < data.length) {
    const length = data.readUInt32BE(pos), type = data.toString('latin1', pos + 4, pos + 8);
    const body = data.subarray(pos + 8, pos + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels && body[12] === 0, 'an RGB or RGBA picture, not interlaced');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    pos += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(idat)), stride = width * channels;
  const rows = Buffer.alloc(stride * height), out = Buffer.alloc(width * height * 4);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    for (let x = 0; x < stride; x++) {
      const v = raw[y * (stride + 1) + 1 + x];
      const a = x >= channels ? rows[y * stride + x - channels] : 0;
      const b = y > 0 ? rows[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? rows[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      rows[y * stride + x] = (v + predictor) & 255;
    }
  }
  for (let i = 0; i < width * height; i++) {
    for (let k = 0; k < 3; k++) out[i * 4 + k] = rows[i * channels + k];
    out[i * 4 + 3] = channels === 4 ? rows[i * channels + 3] : 255;
  }
  return { width, height, rgba: out };
}

// The desktop's picture at the last blank of a headless run, opaque (as a display shows it).
export function nativePicture(name, script, frames) {
  const dir = gameCopy(name);
  const args = ['--max-frames', String(frames), '--frames', join(dir, 'frames')];
  if (script) {
    writeFileSync(join(dir, 'input.script'), script);
    args.push('--script', join(dir, 'input.script'));
  }
  nativeRun(dir, args);
  const picture = decodePng(join(dir, 'frames', String(frames).padStart(6, '0') + '.png'));
  assert.equal(picture.width, WIDTH);
  assert.equal(picture.height, HEIGHT);
  return picture.rgba;
}

// The title, and the lock scene at rest after START from the first read on.
export const title = () => nativePicture('title', null, 30);
export const scene = () => nativePicture('scene', '0 START\n10 -\n', 60);

export function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < WIDTH * HEIGHT * 4; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) n++;
  return n;
}

//----------------------------------------------------------------------------------
// Pages.

// Keeps a page's console lines and errors for the checks and the failure messages:
// page.log {out, err, missing} (the browser's own reports of files that could not be
// fetched apart from what the game prints), page.errors() for a message.
function keepLog(page) {
  const log = { out: [], err: [], missing: [] };
  page.on('console', (m) => {
    if (m.text().startsWith('Failed to load resource')) log.missing.push(m.location().url);
    else (m.type() === 'error' ? log.err : log.out).push(m.text());
  });
  page.on('pageerror', (e) => log.err.push('page error: ' + e.message));
  page.log = log;
  page.errors = () => {
    const all = [...log.err, ...log.missing.map((url) => 'could not fetch ' + url)];
    return all.length ? '\npage errors:\n  ' + all.join('\n  ') : '\n(no page errors)';
  };
}

// Opens a page of the site on a desktop; `prepare` runs in the page before its scripts.
export async function open(path, site = base, prepare = null) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  if (prepare) await page.evaluateOnNewDocument(prepare);
  keepLog(page);
  await page.goto(site + path);
  return page;
}

// A headless run of the page to its end: window.tumblerwerk's results, with the page.
export async function headlessRun(path, site = base) {
  const page = await open(path, site);
  await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 120000, polling: 100 });
  const result = await page.evaluate(() => ({ ...window.tumblerwerk }));
  result.page = page;
  return result;
}

export async function screen(page) {
  return Buffer.from(await page.evaluate(() => window.tumblerwerk.screen()), 'base64');
}

// Polls until the page's picture is `want`; returns the last picture seen. The first
// picture of a page also waits for the browser's start and the module's load.
export async function waitForPicture(page, want, ms = 60000) {
  const end = Date.now() + ms;
  let got;
  do {
    got = await screen(page);
    if (differingPixels(got, want) === 0) break;
    await new Promise((r) => setTimeout(r, 100));
  } while (Date.now() < end);
  return got;
}

export async function holdKey(page, code, ms = 120) {
  await page.keyboard.down(code);
  await pause(ms);
  await page.keyboard.up(code);
}

// A stand-in for the Gamepad API, put in a page before its scripts run: pads in the
// standard layout that the test plugs, presses and unplugs (window.testPad); the page's
// readings of them counted (window.padReads).
export function gamepadStandIn() {
  const pads = [null, null, null, null];
  window.padReads = 0;
  Object.defineProperty(navigator, 'getGamepads', { value: () => { window.padReads++; return pads; } });
  window.testPad = {
    plug(index) {
      const buttons = Array.from({ length: 17 }, () => ({ pressed: false, value: 0 }));
      pads[index] = { id: 'stand-in pad', index, mapping: 'standard', connected: true, timestamp: 0,
                      axes: [0, 0, 0, 0], buttons };
      const event = new Event('gamepadconnected');
      event.gamepad = pads[index];
      dispatchEvent(event);
    },
    unplug(index) {
      const event = new Event('gamepaddisconnected');
      event.gamepad = { ...pads[index], connected: false };
      pads[index] = null;
      dispatchEvent(event);
    },
    set(index, button, pressed) {
      pads[index].buttons[button] = { pressed, value: pressed ? 1 : 0 };
      pads[index].timestamp++;
    },
  };
}

// A stand-in pad's button pressed, then let go, each held until the console has passed
// two blanks: the page reads the pads only as a turn of the console begins.
export async function padPress(page, index, button) {
  for (const pressed of [true, false]) {
    const from = await page.evaluate((i, b, p) => {
      window.testPad.set(i, b, p);
      return window.tumblerwerk.vblanks();
    }, index, button, pressed);
    await blanksPast(page, from, 2);
  }
}

//----------------------------------------------------------------------------------
// On a phone: Chromium's emulation of one, touched through the DevTools protocol
// (several touch points at once).

export const PHONES = {
  portrait: { width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: false },
  landscape: { width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: true },
  // Margins narrow for the pad beside the picture: its buttons shrink to fit them.
  'small landscape': { width: 667, height: 375, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
};

// A page of the site on an emulated phone, with a CDP session for touches (page.cdp);
// `prepare` runs in the page before its scripts.
export async function openPhone(path, phone, context = browser, prepare = null) {
  const page = await context.newPage();
  await page.setViewport(phone);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  page.cdp = await page.createCDPSession();
  keepLog(page);
  await page.goto((context === browser ? base : context.base) + path);
  return page;
}

// Where the picture lies on the page, in CSS px: {x, y, width, height}.
export const pictureBox = (page) => page.evaluate(() => {
  const ratio = devicePixelRatio, canvas = document.getElementById('screen').getBoundingClientRect();
  const { x, y, scale } = window.tumblerwerk.placement;
  return { x: canvas.x + x / ratio, y: canvas.y + y / ratio, width: 480 * scale / ratio, height: 272 * scale / ratio };
});

// Whether two boxes {x, y, width, height} overlap by more than half a CSS pixel.
export const overlap = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
                                 a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

// Presses Tab until the element with this id (or the pad button of this name) has the
// focus, as a player on the keyboard reaches it.
export async function tabTo(page, id) {
  const reached = [];
  for (let i = 0; i < 40; i++) {
    await page.keyboard.press('Tab');
    reached.push(await page.evaluate(() => document.activeElement.dataset.name || document.activeElement.id));
    if (reached.at(-1) === id) return;
  }
  assert.fail(`Tab did not reach ${id}: ${reached.join(' ')}` + errorsOf(page));
}

// The centre of a pad button, in CSS px.
export async function centre(page, name) {
  return page.$eval(`#touchpad button.${name}`, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
}

// Fingers (each {x, y, id}): put down (all those on the screen, the new ones among
// them), moved, and lifted (those named, else all).
export async function fingersDown(page, points) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
}
export async function fingersMove(page, points) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points });
}
export async function fingersUp(page, points = []) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: points });
}

// Waits until the pad's pressed buttons are those named in `held` (touch.js lets a
// press go by a timer, no sooner than 40 ms after it began), then until the console
// has passed `blanks` blanks since, or the game has ended: the samples of the
// buttons, taken at the blanks, have then taken what the pad holds now.
export async function settle(page, held = [], blanks = 2) {
  const want = [...held].sort().join(' ');
  const reached = await comesTrue(page, (want) => [...document.querySelectorAll('#touchpad button.pressed')]
    .map((b) => b.dataset.name).sort().join(' ') === want, {}, want);
  if (!reached) {
    const now = await page.$$eval('#touchpad button.pressed', (all) => all.map((b) => b.dataset.name).join(' '));
    assert.fail(`the pad holds ${now || 'nothing'}, not ${want || 'nothing'}` + page.errors());
  }
  await blanksPast(page, await vblanks(page), blanks);
}

// The game reads the controller only between its animations. The longest stretch
// between two reads is 36 blanks: from the read that takes CROSS at the first step of
// pin 1's rise, the rise's 14 steps and the fall's 21 to the next pass's first read
// (game/main.cpp; the desktop's trace of the script `0 START, 10 -, 20 UP CROSS` has
// its reads at blanks 30 and 66). A press held for 60 blanks (a second) is read.
export const READ_BLANKS = 60;

// One finger on a pad button, held for `blanks` blanks: READ_BLANKS for the lock
// scene to read it; two for the title, which reads every blank, and for the leave
// dialog and the pad's own buttons, which take the press as it comes; none for the
// pace buttons, while no blank passes. Then let go, for two blanks (none when none).
export async function tap(page, name, blanks = 2) {
  const at = await centre(page, name);
  await fingersDown(page, [{ ...at, id: 1 }]);
  await settle(page, [name], blanks);
  await fingersUp(page);
  await settle(page, [], Math.min(blanks, 2));
}

//----------------------------------------------------------------------------------
// Waits.

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// What a failure message adds of the page's own errors (pages opened by open() and
// openPhone() know them).
const errorsOf = (page) => (page.errors ? page.errors() : '');

// Whether `check` comes to hold in the page within the deadline (puppeteer's
// waitForFunction: options and arguments as there); the caller asserts it.
export async function comesTrue(page, check, options = {}, ...args) {
  try {
    await page.waitForFunction(check, { timeout: 10000, ...options }, ...args);
    return true;
  } catch (e) {
    if (e.name !== 'TimeoutError') throw e;
    return false;
  }
}

// Polls `check` (here, not in the page) until it holds, for 30 s at the most; returns
// whether it did.
export async function until(check, ms = 30000) {
  for (const end = Date.now() + ms; !(await check());) {
    if (Date.now() >= end) return false;
    await pause(100);
  }
  return true;
}

// Two animation frames of the page: what a resize or a new style left for the next
// rendering (a resize observer's call, a canvas refitted) has been done.
export const twoFrames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The console's vertical blanks so far.
export const vblanks = (page) => page.evaluate(() => window.tumblerwerk.vblanks());

// Waits until the console has passed `count` blanks since blank `from` (a count read
// before), or the game has ended (no blank passes after that). A turn that passes a
// blank began after `from` was read, so it has read what the page held then.
export async function blanksPast(page, from, count) {
  const passed = await comesTrue(page, (n) => window.tumblerwerk.done || window.tumblerwerk.vblanks() >= n,
                                 { timeout: 60000 }, from + count);
  if (!passed) assert.fail(`the console stands at blank ${await vblanks(page)}, ${from + count} awaited` + errorsOf(page));
}

// The picture once it stands still: the same across `blanks` blanks (each step of the
// game's animations shows a new picture and takes a blank, two when it reads the
// buttons first: game/main.cpp). Returns the picture as window.tumblerwerk.screen()
// reads it, as bytes.
export async function stillPicture(page, blanks = 30) {
  const look = () => page.evaluate(() => [window.tumblerwerk.screen(), window.tumblerwerk.vblanks()]);
  let [picture, blank] = await look();
  for (let i = 0; i < 60; i++) {
    await blanksPast(page, blank, blanks);
    const [now, nowBlank] = await look();
    if (now === picture) return Buffer.from(now, 'base64');
    [picture, blank] = [now, nowBlank];
  }
  assert.fail(`the picture did not stand still for ${blanks} blanks` + errorsOf(page));
}
