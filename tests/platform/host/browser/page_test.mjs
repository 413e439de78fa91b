// SPDX-License-Identifier: GPL-2.0-or-later
// The browser edition in headless Chromium (Debian's chromium, driven by puppeteer-core),
// against the desktop build: the title pixel for pixel, a key press leaving it, the
// demo game's trace byte for byte, the music heard, the leave dialog and the page
// after it, F12's picture, and missing or broken assets giving the desktop's lines.
// A failing check prints the page's own console errors.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/platform/host/browser/page_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, readdirSync, rmSync, truncateSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { inflateSync } from 'node:zlib';
import { serve } from '../../../../web/serve.mjs';
import { blanksPast, comesTrue, pause, stillPicture, twoFrames, vblanks } from './waits.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../../../..');
const SITE = resolve(process.env.TW_SITE || join(ROOT, 'build/web/site'));
const GAME = resolve(process.env.TW_GAME || join(ROOT, 'build/release/tumblerwerk'));
const MODULES = resolve(process.env.TW_NODE_MODULES || join(ROOT, 'build/web/node/node_modules'));
const puppeteer = createRequire(join(MODULES, 'x.js'))('puppeteer-core');

const WIDTH = 480, HEIGHT = 272;
const work = mkdtempSync(join(tmpdir(), 'tw-web-'));
let browser, server, base;

//----------------------------------------------------------------------------------
// The desktop build, for what the page must match.

// A copy of the game and its assets (from assets/, which the build puts beside it),
// less or changed as asked, so that runs with a missing or broken file leave the real
// assets alone. Returns its folder.
function gameCopy(name, change = () => {}) {
  const dir = join(work, 'games', name);
  cpSync(join(ROOT, 'assets'), dir, { recursive: true });
  cpSync(GAME, join(dir, 'tumblerwerk'));
  change(dir);
  return dir;
}

// Runs the desktop game headless; returns its stdout and stderr lines, trace and status.
function nativeRun(dir, args) {
  const trace = join(dir, 'run.trace');
  const run = spawnSync(join(dir, 'tumblerwerk'), ['--headless', '--trace', trace, ...args], { encoding: 'utf8' });
  return { out: lines(run.stdout), err: lines(run.stderr), trace: readFileSync(trace, 'utf8'), status: run.status };
}

function lines(text) {
  return text.split('\n').filter((line) => line !== '');
}

// An 8-bit RGB or RGBA PNG, not interlaced (what the game's --frames writes, and
// Chromium's screenshots), from a file or bytes, as RGBA bytes.
function decodePng(file) {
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
function nativePicture(name, script, frames) {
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

function differingPixels(a, b) {
  let n = 0;
  for (let i = 0; i < WIDTH * HEIGHT * 4; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2] || a[i + 3] !== b[i + 3]) n++;
  return n;
}

//----------------------------------------------------------------------------------
// The page.

// Opens a page of the site; its console lines and errors are kept for the checks and
// for the failure messages.
async function open(path, site = base) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  // The browser's own reports of files that could not be fetched are kept apart from
  // what the game prints.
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
  await page.goto(site + path);
  return page;
}

// A stand-in for the Gamepad API, put in a page before its scripts run: pads in the
// standard layout that the test plugs, presses and unplugs (window.testPad).
function gamepadStandIn() {
  const pads = [null, null, null, null];
  Object.defineProperty(navigator, 'getGamepads', { value: () => pads });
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
async function padPress(page, index, button) {
  for (const pressed of [true, false]) {
    const from = await page.evaluate((i, b, p) => {
      window.testPad.set(i, b, p);
      return window.tumblerwerk.vblanks();
    }, index, button, pressed);
    await blanksPast(page, from, 2);
  }
}

async function screen(page) {
  return Buffer.from(await page.evaluate(() => window.tumblerwerk.screen()), 'base64');
}

// Polls until the page's picture is `want`; returns the last picture seen. The first
// picture of a page also waits for the browser's start and the module's load.
async function waitForPicture(page, want, ms = 60000) {
  const end = Date.now() + ms;
  let got;
  do {
    got = await screen(page);
    if (differingPixels(got, want) === 0) break;
    await new Promise((r) => setTimeout(r, 100));
  } while (Date.now() < end);
  return got;
}

async function headlessRun(path, site = base) {
  const page = await open(path, site);
  await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 120000, polling: 100 });
  const result = await page.evaluate(() => ({ ...window.tumblerwerk }));
  result.page = page;
  return result;
}

async function holdKey(page, code, ms = 120) {
  await page.keyboard.down(code);
  await pause(ms);
  await page.keyboard.up(code);
}

// Polls `check` (here, not in the page) until it holds, for 30 s at the most; returns
// whether it did.
async function until(check, ms = 30000) {
  for (const end = Date.now() + ms; !(await check());) {
    if (Date.now() >= end) return false;
    await pause(100);
  }
  return true;
}

// A copy of the site with assets removed or changed, served beside it.
function siteVariant(name, change) {
  const dir = join(work, 'sites', name);
  cpSync(SITE, dir, { recursive: true });
  change(join(dir, 'assets'));
  return `${base}sites/${name}/`;
}

before(async () => {
  // The site at the root, the example scripts and site variants beside it.
  cpSync(SITE, work, { recursive: true });
  cpSync(join(ROOT, 'examples'), join(work, 'scripts'), { recursive: true });
  server = await serve(work, 0);
  base = `http://127.0.0.1:${server.address().port}/`;
  browser = await puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                     headless: true, args: ['--no-sandbox'] });
});

after(async () => {
  if (browser) await browser.close();
  if (server) server.close();
  rmSync(work, { recursive: true, force: true });
});

//----------------------------------------------------------------------------------

describe('the page', () => {
  const title = () => nativePicture('title', null, 30);
  // START from the first read on; the lock scene stands still at rest after it.
  const scene = () => nativePicture('scene', '0 START\n10 -\n', 60);

  test('shows the title pixel for pixel as the desktop build does, and a key press leaves it', async () => {
    const page = await open('');
    const want = title();
    const got = await waitForPicture(page, want);
    assert.equal(differingPixels(got, want), 0, 'pixels of the title that differ' + page.errors());
    assert.equal(await page.$eval('#sound', (e) => !e.hidden), true, 'the page says how to turn the sound on');

    await holdKey(page, 'Enter');
    const lockScene = scene();
    const after = await waitForPicture(page, lockScene);
    assert.equal(differingPixels(after, lockScene), 0, 'pixels of the lock scene that differ' + page.errors());
    assert.deepEqual(page.log.err, []);
    await page.close();
  });

  test('takes a press that came and went between two blanks', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    await blanksPast(page, await vblanks(page), 10);  // the title reads the buttons every blank
    // Down and up in one task: no turn of the console comes between them, as when the
    // page's thread was busy while the key went up.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup'])
        dispatchEvent(new KeyboardEvent(type, { code: 'Enter', key: 'Enter', bubbles: true, cancelable: true }));
    });
    const lockScene = scene();
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title' + page.errors());
    await page.close();
  });

  // A key held as the page gets the keyboard (its press went to another window, the
  // terminal the page was opened from), in both orders: let go after the browser began
  // repeating it to the page, and before (the page sees only its release).
  for (const repeats of [12, 0]) {
    test(`a key down before the page had the keyboard is the game's only once pressed again (${repeats} repeats)`, async () => {
      const page = await open('');
      const want = title();
      await waitForPicture(page, want);
      const cdp = await page.target().createCDPSession();
      const enter = { code: 'Enter', key: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
      for (let i = 0; i < repeats; i++) {
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', autoRepeat: true, ...enter });
        await pause(50);
      }
      assert.equal(differingPixels(await screen(page), want), 0, 'the title stays while the old Enter repeats' + page.errors());
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...enter });
      await holdKey(page, 'Enter');
      const lockScene = scene();
      const after = await waitForPicture(page, lockScene);
      assert.equal(differingPixels(after, lockScene), 0, 'pressed again, it is the game\'s' + page.errors());
      await page.close();
    });
  }

  test('plays the music once a key has been pressed', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    assert.equal(await page.evaluate(() => window.tumblerwerk.audioLevel()), 0, 'silent before any key');
    await holdKey(page, 'KeyX');  // CIRCLE: the title waits for START
    const heard = await comesTrue(page, () => window.tumblerwerk.audioLevel() >= 0.01, { timeout: 30000, polling: 100 });
    const level = await page.evaluate(() => window.tumblerwerk.audioLevel());
    assert.ok(heard, `the music's level ${level}` + page.errors());
    assert.equal(await page.$eval('#sound', (e) => e.hidden), true, 'the sound note is gone');
    await page.close();
  });

  test('says so and plays on silent when its sound player cannot load', async () => {
    const site = siteVariant('no-worklet', (assets) => rmSync(join(assets, '..', 'audio_worklet.js')));
    const page = await open('', site);
    await waitForPicture(page, title());
    await holdKey(page, 'KeyX');
    const line = /^audio: the sound player \(audio_worklet\.js\) did not load \(.+\), running silent$/;
    assert.ok(await until(() => page.log.err.some((l) => line.test(l))), page.errors());
    assert.ok((await page.$eval('#messages', (e) => e.textContent)).includes('the sound player'), 'the line on the page');
    const blanks = await vblanks(page);
    assert.ok(await comesTrue(page, (n) => window.tumblerwerk.vblanks() > n, { timeout: 30000 }, blanks), 'the game goes on');
    await page.close();
  });

  test('leaves through the leave dialog to a page that offers to play again', async () => {
    const page = await open('');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    await holdKey(page, 'Escape');
    const dialog = await screen(page);
    assert.ok(differingPixels(dialog, titlePicture) > 1000, 'the dialog is drawn over the title');
    await holdKey(page, 'Escape');  // back to the game
    assert.equal(differingPixels(await waitForPicture(page, titlePicture, 3000), titlePicture), 0);
    await holdKey(page, 'Escape');
    await holdKey(page, 'Enter');  // quit
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0);
    assert.equal(await page.$eval('#again', (e) => e.offsetParent !== null), true, 'the play-again button shows');
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await waitForPicture(page, titlePicture);
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'a new game starts' + page.errors());
    await page.close();
  });

  test('scales the picture by whole numbers, crisp, in the window and in full screen', async () => {
    const page = await open('');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    // The page refitted to a window of `width` x `height` CSS px at `ratio`: the stage
    // fills the window above the bar (the whole screen in full screen), the canvas has
    // a pixel for each device pixel of its box; then two animation frames, for a
    // refit whose resize observation was still due.
    const refitted = async ([width, height, ratio]) => {
      const fits = await comesTrue(page, ([width, height, ratio]) => {
        const stage = document.getElementById('stage').getBoundingClientRect();
        const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
        const room = innerHeight - (document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight);
        return innerWidth === width && innerHeight === height && devicePixelRatio === ratio &&
               Math.abs(stage.width - innerWidth) * ratio < 1 && Math.abs(stage.height - room) * ratio < 1 &&
               Math.abs(canvas.width - box.width * ratio) <= 1.5 && Math.abs(canvas.height - box.height * ratio) <= 1.5;
      }, {}, [width, height, ratio]);
      assert.ok(fits, `the page refits to ${width} x ${height} at ${ratio}`);
      await twoFrames(page);
    };
    // On a screenshot (the display's pixels), each pixel of the picture must cover a
    // square of `scale` x `scale` device pixels of its colour, the largest that fits.
    const check = async (what, room) => {
      const { placement, height } = await page.evaluate(() => ({
        placement: window.tumblerwerk.placement,
        height: Math.floor((innerHeight - (document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight)) *
                           devicePixelRatio) }));
      const want = await screen(page);
      const shot = decodePng(Buffer.from(await page.screenshot()));
      const roomHeight = room ? room[1] : height, roomWidth = room ? room[0] : shot.width;
      const scale = Math.max(1, Math.floor(Math.min(roomWidth / WIDTH, roomHeight / HEIGHT)));
      assert.equal(placement.scale, scale, `${what}: the scale for ${roomWidth} x ${roomHeight} device pixels`);
      let wrong = 0;
      for (let y = 0; y < HEIGHT * scale; y++)
        for (let x = 0; x < WIDTH * scale; x++) {
          const i = ((placement.y + y) * shot.width + placement.x + x) * 4;
          const j = (Math.floor(y / scale) * WIDTH + Math.floor(x / scale)) * 4;
          if (shot.rgba[i] !== want[j] || shot.rgba[i + 1] !== want[j + 1] || shot.rgba[i + 2] !== want[j + 2]) wrong++;
        }
      assert.equal(wrong, 0, `${what}: device pixels off the scaled picture`);
      assert.equal(differingPixels(want, titlePicture), 0, `${what}: the title`);
    };
    for (const [width, height, ratio] of [[1024, 700, 1], [1600, 1000, 1], [1000, 700, 2], [700, 500, 1.5], [640, 480, 1.25]]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await refitted([width, height, ratio]);
      await check(`${width} x ${height} at ${ratio}`);
    }
    await page.setViewport({ width: 1024, height: 700, deviceScaleFactor: 1 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await refitted([1024, 700, 1]);
    await check('full screen', [1024, 700]);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // Alt+Enter's Enter is not the game's START: the title stays while the title's
    // reads of ten blanks pass (START would leave it at the first).
    await blanksPast(page, await vblanks(page), 10);
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'still the title' + page.errors());
    await page.close();
  });

  test('takes a gamepad plugged in while it runs: START, the guide button and the dialog', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 700 });
    await page.evaluateOnNewDocument(gamepadStandIn);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(base);
    const titlePicture = title(), lockScene = scene();
    await waitForPicture(page, titlePicture);
    await page.evaluate(() => window.testPad.plug(0));
    assert.match(await page.$eval('#pad', (e) => e.textContent), /stand-in pad/);
    await page.evaluate(() => window.testPad.unplug(0));
    await page.evaluate(() => window.testPad.plug(2));  // another slot, later
    await padPress(page, 2, 9);  // START
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title');
    await padPress(page, 2, 16);  // the guide button: the leave dialog
    assert.ok(differingPixels(await screen(page), lockScene) > 1000, 'the dialog is open');
    await padPress(page, 2, 1);  // B: back
    assert.equal(differingPixels(await waitForPicture(page, lockScene, 3000), lockScene), 0, 'the dialog closed');
    await padPress(page, 2, 16);
    await padPress(page, 2, 0);  // A: quit
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('F12 downloads the picture on show as a PNG', async () => {
    const page = await open('');
    const want = title();
    await waitForPicture(page, want);
    const downloads = join(work, 'downloads');
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.keyboard.press('F12');
    let files = [];
    await until(() => {
      try { files = readdirSync(downloads); } catch { files = []; }
      return files.some((f) => f.endsWith('.png'));
    });
    const png = files.find((f) => /^tumblerwerk-\d{4}\.png$/.test(f));
    assert.ok(png, `a picture was downloaded (${files})` + page.errors());
    const picture = decodePng(join(downloads, png));
    assert.equal(differingPixels(picture.rgba, want), 0, 'the download is the picture on show');
    await page.close();
  });
});

describe('the page in the background, and its sound', () => {
  // Hides the game's tab behind a new one; returns that one.
  // A hidden page has no animation frames, by which puppeteer polls unless told
  // otherwise: every wait on a hidden page polls by time.
  const whileHidden = (timeout) => ({ timeout, polling: 100 });

  async function hide(page) {
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.hidden, whileHidden(5000));
    return front;
  }

  async function soundOn(page) {
    await holdKey(page, 'KeyX');  // CIRCLE: the title stays
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 10000 });
  }

  test('holds while hidden: the clock stands, no blank passes, the sound is suspended; all go on when shown', async () => {
    const page = await open('');
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 60000 });
    await soundOn(page);
    const blanks = () => page.evaluate(() => window.tumblerwerk.vblanks());
    const shown = await blanks();
    await page.waitForFunction((n) => window.tumblerwerk.vblanks() > n + 10, { timeout: 5000 }, shown);
    const front = await hide(page);
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'suspended', whileHidden(5000));
    const hidden = await blanks(), clock = await page.evaluate(() => window.tumblerwerk.clock());
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await blanks(), hidden, 'blanks passed while the page was hidden' + page.errors());
    assert.equal(await page.evaluate(() => window.tumblerwerk.clock()), clock, 'the console\'s clock moved while hidden');
    assert.equal(await page.evaluate(() => window.tumblerwerk.audioStats().state), 'suspended');
    await page.bringToFront();
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 5000 });
    await page.waitForFunction((n) => window.tumblerwerk.vblanks() > n + 10, { timeout: 5000 }, hidden);
    await front.close();
    await page.close();
  });

  test('a leave taken while hidden ends the held game', async () => {
    const page = await open('');
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 60000 });
    const front = await hide(page);
    // The keys come to the hidden page as the browser would hand them: Esc, then Enter.
    await page.evaluate(() => {
      for (const code of ['Escape', 'Enter'])
        for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code, key: code }));
    });
    await page.waitForFunction(() => window.tumblerwerk.done, whileHidden(20000)).catch(async () => {
      const now = await page.evaluate(() => [window.tumblerwerk.vblanks(), window.tumblerwerk.clock()]);
      assert.fail(`the game did not end (blank ${now[0]}, clock ${now[1]} s)` + page.errors());
    });
    assert.equal(await page.evaluate(() => document.hidden), true, 'ended while still hidden');
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0, page.errors());
    await front.close();
    await page.close();
  });

  // The worklet in an offline context, fed known periods in batches (the first before
  // rendering, each other one while rendering is suspended at a frame); what it played
  // is read back from the rendered buffer. plays: [frame, first period, periods]; the
  // console's periods are 1024 pairs, which fill the ring's 32768 evenly, so periods
  // of another length are given too, to go across its end.
  const worklet = [
    { what: 'twelve periods at once', frames: 16384, batches: [[0, 12]], plays: [[0, 0, 12]], underruns: 0 },
    { what: 'batches that keep it fed, round the ring more than once', frames: 53248,
      batches: [[0, 16], [8192, 16], [20480, 16]], plays: [[0, 0, 48]], underruns: 0 },
    { what: 'periods of 1000 pairs, one of them across the ring\'s end', frames: 53248, pairs: 1000,
      batches: [[0, 16], [8192, 16], [20480, 16]], plays: [[0, 0, 48]], underruns: 0 },
    { what: 'a batch after it ran dry: silence between, one underrun', frames: 16384,
      batches: [[0, 4], [8192, 4]], plays: [[0, 0, 4], [8192, 4, 4]], underruns: 1 },
    { what: 'more than the ring holds: the rest dropped', frames: 40960,
      batches: [[0, 36]], plays: [[0, 0, 32]], underruns: 0, dropped: 4 * 1024 },
    { what: 'primed: it waits for a period and a half, then plays on', frames: 16384, prime: 1536,
      batches: [[0, 1], [4096, 1], [6144, 2]], plays: [[4096, 0, 4]], underruns: 0 },
    { what: 'primed: after running dry it waits to be primed again', frames: 16384, prime: 1536,
      batches: [[0, 2], [4096, 1], [8192, 1]], plays: [[0, 0, 2], [8192, 2, 2]], underruns: 1 },
  ];
  for (const c of worklet) {
    test(`the sound worklet plays its periods in order, no gap, nothing lost: ${c.what}`, async () => {
      const page = await open('?headless&max-frames=1');
      // Sample k of the whole stream, left and right: never 0, so that silence shows.
      const value = (k, side) => ((k * 37 + side * 12345) % 65535) - 32767 || 1;
      const pairs = c.pairs || 1024;
      const periods = Array.from({ length: c.batches.reduce((n, [, count]) => n + count, 0) }, (_, p) =>
        Array.from({ length: 2 * pairs }, (_, i) => value(p * pairs + (i >> 1), i & 1)));
      const got = await page.evaluate(async ({ frames, batches, periods, prime }) => {
        const context = new OfflineAudioContext(2, frames, 44100);
        await context.audioWorklet.addModule('audio_worklet.js');
        const node = new AudioWorkletNode(context, 'tumblerwerk-periods',
                                          { numberOfInputs: 0, outputChannelCount: [2], processorOptions: { prime } });
        node.connect(context.destination);
        let back = 0, next = 0;
        const starts = [];
        node.port.onmessage = (e) => { if (e.data instanceof Int16Array) back++; else starts.push(e.data); };
        // Posts the next `count` periods and waits until the worklet has taken them all
        // (handed each buffer back), for 30 s at the most: a worklet that keeps one
        // fails the test instead of holding the run.
        const give = async (count) => {
          const want = back + count, end = performance.now() + 30000;
          for (let p = 0; p < count; p++, next++) {
            const period = Int16Array.from(periods[next]);
            node.port.postMessage(period, [period.buffer]);
          }
          while (back < want) {
            if (performance.now() > end) throw new Error(`the worklet handed back ${back} periods of ${want}`);
            await new Promise((r) => setTimeout(r, 5));
          }
        };
        await give(batches[0][1]);
        let failed;  // a batch given while rendering is suspended that fails ends the rendering's wait
        const failure = new Promise((_, reject) => { failed = reject; });
        for (const [at, count] of batches.slice(1))
          context.suspend(at / 44100).then(async () => { await give(count); context.resume(); }).catch(failed);
        const out = await Promise.race([context.startRendering(), failure]);
        const left = out.getChannelData(0), right = out.getChannelData(1);
        const played = [];  // each frame as the integers played (0, 0 for silence)
        for (let f = 0; f < frames; f++) played.push([Math.round(left[f] * 32768), Math.round(right[f] * 32768)]);
        return { played, starts };
      }, { frames: c.frames, batches: c.batches, periods, prime: c.prime || 0 });
      const want = Array.from({ length: c.frames }, () => [0, 0]);
      for (const [at, period, count] of c.plays)
        for (let k = 0; k < count * pairs; k++)
          want[at + k] = [value(period * pairs + k, 0), value(period * pairs + k, 1)];
      let wrong = 0, first = -1;
      for (let f = 0; f < c.frames; f++)
        if (got.played[f][0] !== want[f][0] || got.played[f][1] !== want[f][1]) {
          wrong++;
          if (first < 0) first = f;
        }
      assert.equal(wrong, 0, `frames that differ (the first at ${first}: ${got.played[first]} for ${want[first]})`);
      const last = got.starts[got.starts.length - 1];
      assert.equal(last.underruns, c.underruns, 'underruns');
      assert.equal(last.dropped, c.dropped || 0, 'pairs dropped');
      await page.close();
    });
  }
});

describe('the headless page', () => {
  test('plays examples/win.script to the desktop trace byte for byte', async () => {
    const native = nativeRun(gameCopy('win'), ['--script', join(ROOT, 'examples/win.script'), '--max-frames', '2400']);
    const run = await headlessRun('?headless&script=scripts/win.script&max-frames=2400');
    assert.equal(run.exitStatus, native.status, 'exit status' + run.page.errors());
    assert.ok(run.trace.length > 100000, 'a whole game traced');
    assert.ok(run.trace === native.trace, 'the traces differ' + run.page.errors());
    await run.page.close();
  });

  test('refuses a bad script with the desktop line and status 2', async () => {
    writeFileSync(join(work, 'scripts', 'bad.script'), '0 START\n5 JUMP\n');
    const run = await headlessRun('?headless&script=scripts/bad.script&max-frames=10');
    assert.equal(run.exitStatus, 2);
    assert.ok(run.page.log.err.some((l) => /bad\.script:2: unknown button 'JUMP'/.test(l)), run.page.errors());
    await run.page.close();
  });

  // Each case: the same run of the desktop game and of the page with the same assets.
  const cases = [
    { name: 'no-title', what: 'title.png missing', missing: 'title.png' },
    { name: 'no-lock', what: 'lock.png missing', missing: 'lock.png' },
    { name: 'no-pick', what: 'pick.wav missing', missing: 'pick.wav' },
    { name: 'no-music', what: 'bgm.mp3 missing', missing: 'bgm.mp3' },
    { name: 'short-pick', what: 'pick.wav truncated', change: (dir) => truncateSync(join(dir, 'pick.wav'), 30) },
    { name: 'bad-background', what: 'gbackground.png not a PNG',
      change: (dir) => writeFileSync(join(dir, 'gbackground.png'), 'not a picture\n') },
  ];
  for (const c of cases) if (c.missing) c.change = (dir) => rmSync(join(dir, c.missing));
  for (const c of cases) {
    test(`says what the desktop says with ${c.what}`, async () => {
      const native = nativeRun(gameCopy(c.name, c.change), ['--max-frames', '120']);
      assert.ok(native.out.length + native.err.length > 0, 'the desktop game says something');
      const run = await headlessRun('?headless&max-frames=120', siteVariant(c.name, c.change));
      // The folder a missing file was looked for in is each edition's own (the desktop
      // game's folder, the page's /game): the lines are compared without it.
      const withoutFolder = (lines) => lines.map((line) => line.replace(/^(files: .* not found in ).*$/, '$1FOLDER'));
      assert.deepEqual(withoutFolder(run.page.log.out), withoutFolder(native.out), 'standard output' + run.page.errors());
      assert.deepEqual(withoutFolder(run.page.log.err), withoutFolder(native.err), 'standard error');
      assert.deepEqual(run.page.log.missing.map((url) => url.split('/').pop()), c.missing ? [c.missing] : []);
      const shown = await run.page.$eval('#messages', (e) => e.textContent);
      for (const line of [...run.page.log.out, ...run.page.log.err]) assert.ok(shown.includes(line), `"${line}" on the page`);
      assert.ok(run.trace === native.trace, 'the traces differ');
      await run.page.close();
    });
  }
});

//----------------------------------------------------------------------------------
// On a phone: Chromium's emulation of one, touched through the DevTools protocol
// (several touch points at once).

const PHONES = {
  portrait: { width: 393, height: 851, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: false },
  landscape: { width: 851, height: 393, deviceScaleFactor: 2.75, isMobile: true, hasTouch: true, isLandscape: true },
  // Margins too narrow for the pad beside the picture: it lies over the picture's edges.
  'small landscape': { width: 667, height: 375, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
};

// A page of the site on an emulated phone, with a CDP session for touches; `prepare`
// runs in the page before its scripts.
async function openPhone(path, phone, context = browser, prepare = null) {
  const page = await context.newPage();
  await page.setViewport(phone);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  page.cdp = await page.createCDPSession();
  const log = { out: [], err: [] };
  page.on('console', (m) => (m.type() === 'error' ? log.err : log.out).push(m.text()));
  page.on('pageerror', (e) => log.err.push('page error: ' + e.message));
  page.log = log;
  page.errors = () => (log.err.length ? '\npage errors:\n  ' + log.err.join('\n  ') : '\n(no page errors)');
  await page.goto((context === browser ? base : context.base) + path);
  return page;
}

// The centre of a pad button, in CSS px.
async function centre(page, name) {
  return page.$eval(`#touchpad button.${name}`, (e) => {
    const r = e.getBoundingClientRect();
    return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
  });
}

// Fingers (each {x, y, id}): put down (all those on the screen, the new ones among
// them), moved, and lifted (those named, else all).
async function fingersDown(page, points) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: points });
}
async function fingersMove(page, points) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: points });
}
async function fingersUp(page, points = []) {
  await page.cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: points });
}

// Waits until the pad's pressed buttons are those named in `held` (touch.js lets a
// press go by a timer, no sooner than 40 ms after it began), then until the console
// has passed `blanks` blanks since, or the game has ended: the samples of the
// buttons, taken at the blanks, have then taken what the pad holds now.
async function settle(page, held = [], blanks = 2) {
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
const READ_BLANKS = 60;

// One finger on a pad button, held for `blanks` blanks: READ_BLANKS for the lock
// scene to read it; two for the title, which reads every blank, and for the leave
// dialog and the pad's own buttons, which take the press as it comes.
async function tap(page, name, blanks = 2) {
  const at = await centre(page, name);
  await fingersDown(page, [{ ...at, id: 1 }]);
  await settle(page, [name], blanks);
  await fingersUp(page);
  await settle(page);
}

// The buttons of each ctrl line of a trace, in order.
function ctrlSamples(trace) {
  return trace.split('\n').filter((l) => l.startsWith('ctrl ')).map((l) => parseInt(l.split(' ')[2], 16));
}

const BUTTON = { START: 0x0008, UP: 0x0010, RIGHT: 0x0020, LEFT: 0x0080, CROSS: 0x4000 };

describe('the page on a phone', () => {
  const title = () => nativePicture('title', null, 30);
  const scene = () => nativePicture('scene', '0 START\n10 -\n', 60);

  test('plays by touch: taps, two fingers, a slide, the leave dialog and playing again', async () => {
    const page = await openPhone('?trace', PHONES.landscape);
    const titlePicture = title(), lockScene = scene();
    await waitForPicture(page, titlePicture);
    assert.equal(await page.$eval('#touchpad', (e) => !e.hidden), true, 'a phone starts with the pad' + page.errors());

    await tap(page, 'start');
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title' + page.errors());
    for (const name of ['right', 'up', 'cross']) await tap(page, name, READ_BLANKS);

    // One thumb holds UP while the other taps CROSS.
    const up = await centre(page, 'up'), cross = await centre(page, 'cross'), left = await centre(page, 'left');
    await fingersDown(page, [{ ...up, id: 1 }]);
    await settle(page, ['up']);
    await fingersDown(page, [{ ...up, id: 1 }, { ...cross, id: 2 }]);
    await settle(page, ['up', 'cross'], READ_BLANKS);
    await fingersUp(page, [{ ...cross, id: 2 }]);
    await settle(page, ['up']);
    await fingersUp(page);
    await settle(page, [], READ_BLANKS);

    // A finger on LEFT slides up onto UP-LEFT, then across onto UP.
    await fingersDown(page, [{ ...left, id: 3 }]);
    await settle(page, ['left'], READ_BLANKS);
    for (let step = 1; step <= 4; step++)
      await fingersMove(page, [{ x: left.x, y: left.y + (up.y - left.y) * step / 4, id: 3 }]);
    await settle(page, ['up-left']);
    for (let step = 1; step <= 4; step++)
      await fingersMove(page, [{ x: left.x + (up.x - left.x) * step / 4, y: up.y, id: 3 }]);
    await settle(page, ['up'], READ_BLANKS);
    await fingersUp(page);
    await settle(page, [], READ_BLANKS);

    // The leave button opens the dialog; its Back closes it, its Quit ends the game.
    // The lifted pins back at rest: the same picture across 30 blanks.
    const atRest = await stillPicture(page);
    await tap(page, 'leave');
    assert.ok(differingPixels(await screen(page), atRest) > 1000, 'the dialog is drawn over the scene');
    assert.equal(await page.$eval('#touchpad .dialog', (e) => !e.hidden), true, 'the dialog answers by touch');
    await tap(page, 'back');
    assert.equal(differingPixels(await waitForPicture(page, atRest, 3000), atRest), 0, 'Back closed the dialog');
    assert.equal(await page.$eval('#touchpad .dialog', (e) => e.hidden), true, 'and its buttons');
    await tap(page, 'leave');
    await tap(page, 'quit');
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    const { exitStatus, trace } = await page.evaluate(() => ({ ...window.tumblerwerk }));
    assert.equal(exitStatus, 0);

    const samples = ctrlSamples(trace);
    // The buttons as they changed, for the messages.
    const changes = samples.filter((b, i) => i === 0 || b !== samples[i - 1]);
    const seen = ' (ctrl changes: ' + changes.map((b) => b.toString(16)).join(' ') + ')';
    assert.ok(samples.length > 100, 'a played game traced' + page.errors());
    for (const name of ['START', 'RIGHT', 'UP', 'CROSS'])
      assert.ok(samples.some((b) => b === BUTTON[name]), `${name} alone in a ctrl line` + seen);
    assert.ok(samples.includes(BUTTON.UP | BUTTON.CROSS), 'UP and CROSS held in one sample' + seen);
    // The slide: LEFT's samples run into UP-LEFT's or UP's (the game may not read while
    // the finger is on UP-LEFT), with no sample of nothing between.
    const moved = changes.some((b, i) => b === BUTTON.LEFT &&
                                         [BUTTON.UP | BUTTON.LEFT, BUTTON.UP].includes(changes[i + 1]));
    assert.ok(moved, 'the press moved from LEFT to UP without a release' + seen);

    // The page after the end: play again by touch.
    const again = await page.$eval('#again', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: r.width, height: r.height };
    });
    assert.ok(again.width >= 48 && again.height >= 48, `the play-again button is ${again.width} x ${again.height}`);
    await Promise.all([page.waitForNavigation(), (async () => {
      await fingersDown(page, [{ x: again.x, y: again.y, id: 1 }]);
      await fingersUp(page);
    })()]);
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'a new game' + page.errors());
    await page.close();
  });

  // Each case: how the player turns from the pad to another way of playing.
  const otherInputs = [
    { name: 'a key', use: (page) => holdKey(page, 'KeyX') },
    { name: 'a gamepad', use: async (page) => {
      await page.evaluate(() => window.testPad.plug(0));
      await page.evaluate(() => window.testPad.set(0, 1, true));
      await page.waitForFunction(() => document.getElementById('touchpad').hidden, { timeout: 10000 });
      await page.evaluate(() => window.testPad.set(0, 1, false));
    } },
  ];
  for (const c of otherInputs) {
    test(`hides the pad when ${c.name} is used and shows it again on a touch`, async () => {
      const page = await browser.newPage();
      await page.setViewport(PHONES.portrait);
      page.cdp = await page.createCDPSession();
      await page.evaluateOnNewDocument(() => {  // a stand-in pad in the standard layout
        const pads = [null];
        Object.defineProperty(navigator, 'getGamepads', { value: () => pads });
        window.testPad = {
          plug(index) {
            pads[index] = { id: 'stand-in pad', index, mapping: 'standard', connected: true, timestamp: 0,
                            axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })) };
            const event = new Event('gamepadconnected');
            event.gamepad = pads[index];
            dispatchEvent(event);
          },
          set(index, button, pressed) { pads[index].buttons[button] = { pressed, value: pressed ? 1 : 0 }; },
        };
      });
      await page.goto(base);
      await waitForPicture(page, title());
      const shown = () => page.$eval('#touchpad', (e) => !e.hidden);
      assert.equal(await shown(), true, 'the pad at the start');
      await c.use(page);
      assert.equal(await shown(), false, `no pad after ${c.name}`);
      assert.equal(await page.$eval('#bar .keys', (e) => e.offsetParent !== null), true, 'the keys line is back');
      await fingersDown(page, [{ x: 200, y: 700, id: 1 }]);
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad after a touch');
      await page.close();
    });
  }

  // The dialog's answers by touch, however the dialog was opened.
  const openers = [
    { what: 'the keyboard', open: (page) => holdKey(page, 'Escape') },
    { what: 'a gamepad', prepare: gamepadStandIn, open: async (page) => {
      await page.evaluate(() => window.testPad.plug(0));
      await padPress(page, 0, 16);  // the guide button: the leave dialog
    } },
  ];
  for (const c of openers) {
    test(`answers a leave dialog ${c.what} opened by touch, once the pad is back`, async () => {
      const page = await openPhone('', PHONES.landscape, browser, c.prepare);
      const titlePicture = title();
      await waitForPicture(page, titlePicture);
      await c.open(page);
      assert.ok(differingPixels(await screen(page), titlePicture) > 1000, 'the dialog is open');
      await fingersDown(page, [{ x: 420, y: 200, id: 1 }]);  // on the picture: the pad comes back
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.querySelector('#touchpad .dialog').hidden), 'with the dialog\'s answers');
      await tap(page, 'back');
      assert.equal(differingPixels(await waitForPicture(page, titlePicture, 3000), titlePicture), 0, 'Back closed it');
      assert.equal(await page.$eval('#touchpad .dialog', (e) => e.hidden), true, 'and its answers are gone');
      await page.close();
    });
  }

  test('vibrates briefly on a press unless switched off, and keeps the choice', async () => {
    const page = await openPhone('', PHONES.landscape);
    await page.evaluateOnNewDocument(() => {
      window.vibrations = [];
      navigator.vibrate = (ms) => { window.vibrations.push(ms); return true; };
    });
    await page.reload();
    await waitForPicture(page, title());
    const vibrations = () => page.evaluate(() => window.vibrations.length);
    await tap(page, 'cross');
    assert.equal(await vibrations(), 1, 'a press vibrates');
    await tap(page, 'vibrate');
    await tap(page, 'cross');
    assert.equal(await vibrations(), 1, 'switched off, presses are still');
    await page.reload();
    await waitForPicture(page, title());
    assert.equal(await page.$eval('#touchpad .vibrate', (e) => e.getAttribute('aria-pressed')), 'false', 'the choice kept');
    await tap(page, 'cross');
    assert.equal(await vibrations(), 0, 'still off after a reload');
    await tap(page, 'vibrate');
    await page.close();
  });

  // Each layout: the picture whole, at the largest whole-number scale its room allows,
  // every button at least 48 CSS px, inside the screen and its safe area, none over
  // another; over the picture only half-transparent, where the margins are too narrow.
  const layouts = [
    { name: 'portrait', phone: PHONES.portrait, over: false },
    { name: 'landscape', phone: PHONES.landscape, over: false },
    { name: 'small landscape', phone: PHONES['small landscape'], over: true },
    { name: 'landscape with a notch', phone: PHONES.landscape, over: true,
      insets: { top: 0, left: 44, right: 44, bottom: 21 } },
  ];
  for (const c of layouts) {
    test(`lays out the picture and the pad: ${c.name}`, async () => {
      const page = await openPhone('', c.phone);
      if (c.insets) await page.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: c.insets });
      const want = title();
      await waitForPicture(page, want);
      // Laid out with the pad, for the safe area as it is now: the stage placed at its
      // corner, the canvas with a pixel for each device pixel of its box; then two
      // animation frames, for a refit whose resize observation was still due.
      const inset = c.insets || { top: 0, right: 0, bottom: 0, left: 0 };
      const laidOut = await comesTrue(page, (inset) => {
        const ratio = devicePixelRatio, safe = getComputedStyle(document.getElementById('safe-area'));
        const stage = document.getElementById('stage').getBoundingClientRect();
        const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
        return !document.getElementById('touchpad').hidden &&
               ['top', 'right', 'bottom', 'left'].every((side) => parseFloat(safe['padding-' + side]) === inset[side]) &&
               Math.abs(stage.x - inset.left) * ratio < 1 && Math.abs(stage.y - inset.top) * ratio < 1 &&
               Math.abs(canvas.width - box.width * ratio) <= 1.5 && Math.abs(canvas.height - box.height * ratio) <= 1.5;
      }, {}, inset);
      assert.ok(laidOut, 'the page laid out for the pad and the safe area' + page.errors());
      await twoFrames(page);
      const got = await page.evaluate(() => {
        const ratio = devicePixelRatio, canvas = document.getElementById('screen').getBoundingClientRect();
        const { x, y, scale } = window.tumblerwerk.placement;
        const buttons = [...document.querySelectorAll('#touchpad button')].filter((b) => b.offsetParent !== null)
          .map((b) => {
            const r = b.getBoundingClientRect();
            return { name: b.dataset.name, x: r.x, y: r.y, width: r.width, height: r.height,
                     opacity: Number(getComputedStyle(b.parentElement).opacity),
                     touchAction: getComputedStyle(b).touchAction };
          });
        return { ratio, scale, buttons, over: document.getElementById('touchpad').classList.contains('over'),
                 picture: { x: canvas.x + x / ratio, y: canvas.y + y / ratio, width: 480 * scale / ratio,
                            height: 272 * scale / ratio },
                 safe: ['top', 'right', 'bottom', 'left'].map((side) =>
                   parseFloat(getComputedStyle(document.getElementById('safe-area'))['padding-' + side])),
                 bar: document.getElementById('bar').offsetHeight, width: innerWidth, height: innerHeight };
      });
      const shot = Buffer.from(await page.screenshot());
      writeFileSync(join(process.env.TW_SCREENSHOTS || work, `touch-${c.name.replace(/ /g, '-')}.png`), shot);
      const [top, right, bottom, left] = got.safe;
      if (c.insets) assert.deepEqual(got.safe, [c.insets.top, c.insets.right, c.insets.bottom, c.insets.left]);
      const room = { x: left, y: top, width: got.width - left - right, height: got.height - top - Math.max(bottom, got.bar) };
      const inside = (r, box) => r.x >= box.x - 0.5 && r.y >= box.y - 0.5 &&
                                 r.x + r.width <= box.x + box.width + 0.5 && r.y + r.height <= box.y + box.height + 0.5;
      const overlap = (a, b) => a.x < b.x + b.width - 0.5 && b.x < a.x + a.width - 0.5 &&
                                a.y < b.y + b.height - 0.5 && b.y < a.y + a.height - 0.5;

      assert.equal(differingPixels(await screen(page), want), 0, 'the title, whole' + page.errors());
      assert.ok(inside(got.picture, room), `the picture ${JSON.stringify(got.picture)} inside ${JSON.stringify(room)}`);
      const next = got.scale + 1;
      assert.ok(next * 480 > room.width * got.ratio + 1 || (c.phone.isLandscape && next * 272 > room.height * got.ratio + 1),
                `scale ${got.scale} is the largest that fits`);
      assert.ok(got.buttons.length >= 17, `the pad's buttons (${got.buttons.length})`);
      for (const b of got.buttons) {
        assert.ok(b.width >= 48 && b.height >= 48, `${b.name} is ${b.width} x ${b.height}`);
        assert.equal(b.touchAction, 'none', `${b.name}: no panning or zoom from a press`);
        assert.ok(inside(b, room), `${b.name} inside the safe area`);
        for (const other of got.buttons)
          if (other !== b) assert.ok(!overlap(b, other), `${b.name} over ${other.name}`);
        if (overlap(b, got.picture)) assert.ok(got.over && b.opacity <= 0.5, `${b.name} over the picture`);
        if (!c.phone.isLandscape) assert.ok(b.y >= got.picture.y + got.picture.height, `${b.name} below the picture`);
      }
      assert.equal(got.over, c.over, 'the pad over the picture');
      await page.close();
    });
  }

  test('names the keys of the player\'s layout in the keys line', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 700 });
    // A German layout: the key in Z's place is labelled Y.
    await page.evaluateOnNewDocument(() => {
      const layout = new Map([['KeyZ', 'y'], ['KeyX', 'x'], ['KeyA', 'a'], ['KeyS', 's']]);
      Object.defineProperty(navigator, 'keyboard', { value: { getLayoutMap: async () => layout } });
    });
    await page.goto(base);
    await page.waitForFunction(() => document.querySelector('[data-code="KeyZ"]').textContent === 'Y', { timeout: 5000 });
    assert.match(await page.$eval('#bar .keys', (e) => e.textContent.replace(/\s+/g, ' ')), /Y: cross · X: circle · A: square · S: triangle/);
    await page.close();
  });

  test('enters full screen on the first tap and holds the screen awake while it shows, until the end', async () => {
    const page = await openPhone('', PHONES.landscape);
    await waitForPicture(page, title());
    await page.waitForFunction(() => window.twPhone.wakeLockHeld(), { timeout: 5000 });
    const other = await browser.newPage();  // in front: the game's page is hidden
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden' && !window.twPhone.wakeLockHeld(),
                               { timeout: 5000, polling: 100 });  // a hidden page has no animation frames
    await other.close();
    await page.bringToFront();
    await page.waitForFunction(() => window.twPhone.wakeLockHeld(), { timeout: 5000 });
    await fingersDown(page, [{ x: 420, y: 200, id: 1 }]);
    await fingersUp(page);
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
    await tap(page, 'leave');
    await tap(page, 'quit');
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    await page.waitForFunction(() => !window.twPhone.wakeLockHeld(), { timeout: 5000 });
    await page.close();
  });
});

describe('the installed page', () => {
  const title = () => nativePicture('title', null, 30);
  const scene = () => nativePicture('scene', '0 START\n10 -\n', 60);
  // The site copied and served on a server of its own, in a browser context of its
  // own, so that its service worker and caches are this test's alone.
  let siteDir, siteServer, context;
  const listen = async (port = 0) => {
    siteServer = await serve(siteDir, port);
    return siteServer.address().port;
  };
  const stop = () => new Promise((done) => {
    siteServer.closeAllConnections();
    siteServer.close(done);
  });
  const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('tumblerwerk-')));
  const cacheOfWorker = () => readFileSync(join(siteDir, 'sw.js'), 'utf8').match(/'(tumblerwerk-[0-9a-f]+)'/)[1];

  before(async () => {
    siteDir = join(work, 'installed');
    cpSync(SITE, siteDir, { recursive: true });
    context = await browser.createBrowserContext();
    context.base = `http://127.0.0.1:${await listen()}/`;
  });
  after(async () => {
    if (context) await context.close();
    if (siteServer) await stop();
  });

  test('has no installability errors', async () => {
    const page = await browser.newPage();  // a browser context of its own is private: it installs nothing
    await page.goto(base);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    await page.close();
  });

  test('plays offline after a first visit, and a new build replaces the old cache', async () => {
    const titlePicture = title(), lockScene = scene();
    let page = await context.newPage();
    await page.goto(context.base);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const first = cacheOfWorker();
    assert.deepEqual(await cacheNames(page), [first]);

    // No network: the server is gone.
    const port = siteServer.address().port;
    await stop();
    await page.reload();
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'the title offline');
    await holdKey(page, 'Enter');
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'plays offline');

    // A new build: a changed page, the worker written again for the new content.
    writeFileSync(join(siteDir, 'page.js'), readFileSync(join(siteDir, 'page.js'), 'utf8') + '\nwindow.twBuild = 2;\n');
    const rewrite = spawnSync('cmake', [`-DSITE=${siteDir}`, `-DTEMPLATE=${join(ROOT, 'web/sw.js.in')}`,
                                        '-P', join(ROOT, 'web/site_worker.cmake')], { encoding: 'utf8' });
    assert.equal(rewrite.status, 0, rewrite.stderr);
    const second = cacheOfWorker();
    assert.notEqual(second, first, 'a new cache name for new content');
    await listen(port);
    await page.reload();  // finds the new build, which takes over once this page has all its files
    await page.waitForFunction(async (name) => (await caches.keys()).includes(name) &&
                                              !(await caches.keys()).some((n) => n.startsWith('tumblerwerk-') && n !== name),
                               { timeout: 20000, polling: 200 }, second);
    assert.equal(await page.evaluate(() => window.twBuild), undefined, 'this visit keeps the old build');
    await page.reload();
    assert.equal(await page.evaluate(() => window.twBuild), 2, 'the next visit plays the new build');
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'the title');
    await page.close();
  });
});
