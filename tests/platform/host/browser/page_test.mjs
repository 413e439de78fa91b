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

async function screen(page) {
  return Buffer.from(await page.evaluate(() => window.tumblerwerk.screen()), 'base64');
}

// Polls until the page's picture is `want`; returns the last picture seen.
async function waitForPicture(page, want, ms = 15000) {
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
  await new Promise((r) => setTimeout(r, ms));
  await page.keyboard.up(code);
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

  test('plays the music once a key has been pressed', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    assert.equal(await page.evaluate(() => window.tumblerwerk.audioLevel()), 0, 'silent before any key');
    await holdKey(page, 'KeyX');  // CIRCLE: the title waits for START
    let level = 0;
    for (let i = 0; i < 50 && level < 0.01; i++) {
      await new Promise((r) => setTimeout(r, 100));
      level = await page.evaluate(() => window.tumblerwerk.audioLevel());
    }
    assert.ok(level >= 0.01, `the music's level ${level}` + page.errors());
    assert.equal(await page.$eval('#sound', (e) => e.hidden), true, 'the sound note is gone');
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
    // On a screenshot (the display's pixels), each pixel of the picture must cover a
    // square of `scale` x `scale` device pixels of its colour, the largest that fits.
    const check = async (what, room) => {
      await new Promise((r) => setTimeout(r, 300));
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
      await check(`${width} x ${height} at ${ratio}`);
    }
    await page.setViewport({ width: 1024, height: 700, deviceScaleFactor: 1 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await check('full screen', [1024, 700]);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // Alt+Enter's Enter is not the game's START: the title stays.
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'still the title' + page.errors());
    await page.close();
  });

  test('takes a gamepad plugged in while it runs: START, the guide button and the dialog', async () => {
    // A stand-in for the Gamepad API: pads in the standard layout that the test presses.
    const browserSide = () => {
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
    };
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 700 });
    await page.evaluateOnNewDocument(browserSide);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(base);
    const press = async (index, button) => {
      await page.evaluate((i, b) => window.testPad.set(i, b, true), index, button);
      await new Promise((r) => setTimeout(r, 150));
      await page.evaluate((i, b) => window.testPad.set(i, b, false), index, button);
      await new Promise((r) => setTimeout(r, 100));
    };
    const titlePicture = title(), lockScene = scene();
    await waitForPicture(page, titlePicture);
    await page.evaluate(() => window.testPad.plug(0));
    assert.match(await page.$eval('#pad', (e) => e.textContent), /stand-in pad/);
    await page.evaluate(() => window.testPad.unplug(0));
    await page.evaluate(() => window.testPad.plug(2));  // another slot, later
    await press(2, 9);  // START
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title');
    await press(2, 16);  // the guide button: the leave dialog
    assert.ok(differingPixels(await screen(page), lockScene) > 1000, 'the dialog is open');
    await press(2, 1);  // B: back
    assert.equal(differingPixels(await waitForPicture(page, lockScene, 3000), lockScene), 0, 'the dialog closed');
    await press(2, 16);
    await press(2, 0);  // A: quit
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
    for (let i = 0; i < 50 && !files.some((f) => f.endsWith('.png')); i++) {
      await new Promise((r) => setTimeout(r, 100));
      try { files = readdirSync(downloads); } catch { files = []; }
    }
    const png = files.find((f) => /^tumblerwerk-\d{4}\.png$/.test(f));
    assert.ok(png, `a picture was downloaded (${files})` + page.errors());
    const picture = decodePng(join(downloads, png));
    assert.equal(differingPixels(picture.rgba, want), 0, 'the download is the picture on show');
    await page.close();
  });
});

describe('the page in the background, and its sound', () => {
  // Hides the game's tab behind a new one; returns that one.
  async function hide(page) {
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.hidden, { timeout: 5000 });
    return front;
  }

  async function soundOn(page) {
    await holdKey(page, 'KeyX');  // CIRCLE: the title stays
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 10000 });
  }

  test('holds while hidden: the clock stands, no blank passes, the sound is suspended; all go on when shown', async () => {
    const page = await open('');
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 15000 });
    await soundOn(page);
    const blanks = () => page.evaluate(() => window.tumblerwerk.vblanks());
    const shown = await blanks();
    await page.waitForFunction((n) => window.tumblerwerk.vblanks() > n + 10, { timeout: 5000 }, shown);
    const front = await hide(page);
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'suspended', { timeout: 5000 });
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
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 15000 });
    const front = await hide(page);
    // The keys come to the hidden page as the browser would hand them: Esc, then Enter.
    await page.evaluate(() => {
      for (const code of ['Escape', 'Enter'])
        for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code, key: code }));
    });
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 20000 }).catch(async () => {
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
  ];
  for (const c of worklet) {
    test(`the sound worklet plays its periods in order, no gap, nothing lost: ${c.what}`, async () => {
      const page = await open('?headless&max-frames=1');
      // Sample k of the whole stream, left and right: never 0, so that silence shows.
      const value = (k, side) => ((k * 37 + side * 12345) % 65535) - 32767 || 1;
      const pairs = c.pairs || 1024;
      const periods = Array.from({ length: c.batches.reduce((n, [, count]) => n + count, 0) }, (_, p) =>
        Array.from({ length: 2 * pairs }, (_, i) => value(p * pairs + (i >> 1), i & 1)));
      const got = await page.evaluate(async ({ frames, batches, periods }) => {
        const context = new OfflineAudioContext(2, frames, 44100);
        await context.audioWorklet.addModule('audio_worklet.js');
        const node = new AudioWorkletNode(context, 'tumblerwerk-periods', { numberOfInputs: 0, outputChannelCount: [2] });
        node.connect(context.destination);
        let back = 0, next = 0;
        const starts = [];
        node.port.onmessage = (e) => { if (e.data instanceof Int16Array) back++; else starts.push(e.data); };
        // Posts the next `count` periods and waits until the worklet has taken them all.
        const give = async (count) => {
          const want = back + count;
          for (let p = 0; p < count; p++, next++) {
            const period = Int16Array.from(periods[next]);
            node.port.postMessage(period, [period.buffer]);
          }
          while (back < want) await new Promise((r) => setTimeout(r, 5));
        };
        await give(batches[0][1]);
        for (const [at, count] of batches.slice(1))
          context.suspend(at / 44100).then(async () => { await give(count); context.resume(); });
        const out = await context.startRendering();
        const left = out.getChannelData(0), right = out.getChannelData(1);
        const played = [];  // each frame as the integers played (0, 0 for silence)
        for (let f = 0; f < frames; f++) played.push([Math.round(left[f] * 32768), Math.round(right[f] * 32768)]);
        return { played, starts };
      }, { frames: c.frames, batches: c.batches, periods });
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
