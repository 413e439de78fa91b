// SPDX-License-Identifier: GPL-2.0-or-later
// What the page costs against the window, in one run (bench/README.md): the processor
// time of all of headless Chromium's processes, and of the game's window under Xvfb
// (SDL's dummy sound driver) with the X server beside it, over the same number of
// seconds, in three cases taken in turn, round after round:
//   idle    the title with the sound on (a key that leaves it where it is: CIRCLE),
//   lift    the lock scene with the pin lifted again and again (UP pressed and let go),
//   hidden  the page's tab behind another one (the page only),
//   floor   the browser's own floor for a page with sound: a blank page that plays
//           silence through one AudioWorklet, as the game's does, and nothing else;
//   blank   the hidden tab's floor: a blank page behind another blank tab.
// From the lifting runs also: the blanks from each key press to the first picture the
// page drew after the console sampled it, and the sound queued ahead of each period
// as it was handed over, with the device's latency (the page's AudioContext, the
// window's SDL device buffer, read by bench/sdl_queue_probe.c).
// With --soak SECONDS instead: the page alone for that long in the lifting case, and
// the sound's underruns counted by its worklet.
//   node bench/page_cost.mjs SITE GAME [--soak SECONDS]   (./web.sh cost; TW_SECONDS, TW_ROUNDS)
import { spawn, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync, mkdirSync, cpSync } from 'node:fs';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const SITE = resolve(process.argv[2] || join(ROOT, 'build/web/site'));
const GAME = resolve(process.argv[3] || join(ROOT, 'build/release/tumblerwerk'));
const MODULES = resolve(process.env.TW_NODE_MODULES || join(ROOT, 'build/web/node/node_modules'));
const puppeteer = createRequire(join(MODULES, 'x.js'))('puppeteer-core');
const SECONDS = Number(process.env.TW_SECONDS || 20);
const ROUNDS = Number(process.env.TW_ROUNDS || 2);
// The idle title and the floor measured this many times a round, one right after the
// other: Chromium's audio path alone (its AudioOutputDevice and the audio service's
// AudioWorkerThread) takes from 1 to 6 % of a core from one minute to the next here,
// page or floor alike, so their difference wants more than one pair.
const PAIRS = Number(process.env.TW_PAIRS || 2);
// The browser's own threads that carry any page's sound to the device.
const AUDIO_PATH = ['renderer: AudioOutputDevi', 'utility audio: AudioWorkerThre'];
const CASES = (process.env.TW_CASES ||
               'page-idle page-lift page-hidden page-floor page-blank window-idle window-lift').split(' ');
// After a case is set up, before measuring. The page's module is compiled anew at
// each load, and Chromium moves its busy functions up to its optimising compiler on
// the renderer's pool threads for the first 15 s or so (at the idle title 5.2, 3.4 and
// 1.4 % of a core over the first three 5 s, about 0.1 after): that is the start's cost,
// not the case's. Every case waits as long.
const SETTLE_MS = 15000;
const BLANK_MS = 1001 / 60;          // the console's blank: 59.94 a second
const RATE = 44100;
const work = mkdtempSync(join(tmpdir(), 'tw-cost-'));
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

//----------------------------------------------------------------------------------
// Processor time from /proc. A process's utime + stime count in clock ticks (10 ms
// here), too coarse for a thread's 1 % of a core over 20 s, so each thread's time is
// the scheduler's own count in nanoseconds (/proc/PID/task/TID/schedstat) and a
// process's the sum of its threads' (a thread that ends while measured is lost: none
// of the measured programs' threads do).

// A process's parent, or null once it is gone.
function parentOf(pid) {
  try {
    const text = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return Number(text.slice(text.lastIndexOf(')') + 2).split(' ')[1]);
  } catch {
    return null;
  }
}

// A process's threads: tid -> { seconds, name } ("renderer: Compositor"; digits in a
// thread's name dropped, so that a pool's threads count as one).
function threads(pid, kind) {
  const out = new Map();
  let tids = [];
  try { tids = readdirSync(`/proc/${pid}/task`); } catch { return out; }
  for (const tid of tids) {
    try {
      const ns = Number(readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'utf8').split(' ')[0]);
      const comm = readFileSync(`/proc/${pid}/task/${tid}/comm`, 'utf8').trim().replace(/\d+$/, '');
      out.set(tid, { seconds: ns / 1e9, name: `${kind}: ${comm}` });
    } catch { /* gone */ }
  }
  return out;
}

// The process and all its descendants: pid -> { kind, threads } (Chromium's --type=,
// else the program's name).
function tree(root) {
  const children = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    const parent = parentOf(name);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(name));
  }
  const out = new Map();
  const todo = [root];
  while (todo.length) {
    const pid = todo.pop();
    if (parentOf(pid) === null) continue;  // gone
    let kind = '';
    try {
      // Chromium rewrites its command lines: the type is found anywhere in them.
      const line = readFileSync(`/proc/${pid}/cmdline`, 'utf8').replace(/\0/g, ' ');
      const type = line.match(/--type=(\S+)/);
      const sub = line.match(/--utility-sub-type=([^.\s]+)/);
      kind = type ? type[1] + (sub ? ' ' + sub[1] : '')
                  : readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
      if (!type && pid === root && /chrom/.test(line)) kind = 'browser';
    } catch { /* gone */ }
    out.set(pid, { kind, threads: threads(pid, kind) });
    todo.push(...(children.get(pid) || []));
  }
  return out;
}

// Share of one core each kind of process took over `seconds` (processes that started
// meanwhile count from zero; one that ended is lost, which these cases do not see).
async function measure(roots, seconds, during = async () => {}) {
  const before = new Map(roots.flatMap((r) => [...tree(r)]));
  const start = process.hrtime.bigint();
  const work = during();
  await sleep(seconds * 1000);
  const after = new Map(roots.flatMap((r) => [...tree(r)]));
  const wall = Number(process.hrtime.bigint() - start) / 1e9;
  await work;
  const kinds = {}, named = {};
  let total = 0;
  for (const [pid, { kind, threads }] of after) {
    for (const [tid, thread] of threads) {
      const t = thread.seconds - (before.get(pid)?.threads.get(tid)?.seconds ?? 0);
      named[thread.name] = (named[thread.name] || 0) + t;
      kinds[kind] = (kinds[kind] || 0) + t;
      total += t;
    }
  }
  const share = (s) => 100 * s / wall;
  const shares = (o) => Object.fromEntries(Object.entries(o).map(([k, v]) => [k, share(v)]));
  return { total: share(total), kinds: shares(kinds), threads: shares(named) };
}

//----------------------------------------------------------------------------------
// The page.

let browser, base;

async function openGame() {
  for (const p of await browser.pages()) await p.close();
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  await page.goto(base);
  await page.waitForFunction(() => window.tumblerwerk && window.tumblerwerk.firstPictureAt, { timeout: 30000 });
  return page;
}

async function soundOn(page, key) {
  await page.keyboard.down(key);
  await sleep(100);
  await page.keyboard.up(key);
  await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 10000 });
}

// A press every second until `end` (a lift takes about 0.7 s: each press finds the
// scene at rest).
async function lifting(press, end) {
  while (Date.now() < end - 1000) {
    await press();
    await sleep(900);
  }
}

async function pageCase(name, seconds) {
  const page = await openGame();
  const latencies = [];
  let during;
  if (name === 'idle') {
    await soundOn(page, 'KeyX');
  } else if (name === 'lift') {
    await soundOn(page, 'Enter');
    during = () => lifting(async () => {
      await page.keyboard.down('ArrowUp');
      await sleep(100);
      const input = await page.evaluate(() => ({ ...window.tumblerwerk.input }));
      await page.keyboard.up('ArrowUp');
      // Only a press that found the picture standing still shows its own effect first.
      if (input.drawnAt > input.at && input.still > 3 * BLANK_MS)
        latencies.push({ sampled: (input.sampledAt - input.at) / BLANK_MS, drawn: (input.drawnAt - input.at) / BLANK_MS,
                         game: input.drawnBlank - input.sampledBlank - 1 });
    }, Date.now() + SETTLE_MS + seconds * 1000);
  } else {
    await soundOn(page, 'KeyX');
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.hidden && window.tumblerwerk.audioStats().state === 'suspended',
                               { timeout: 5000, polling: 100 });  // a hidden page has no animation frames
  }
  const blanks0 = await page.evaluate(() => window.tumblerwerk.vblanks());
  let result;
  if (during) {
    const running = during();
    await sleep(SETTLE_MS);
    result = await measure([browser.process().pid], seconds);
    await running;
  } else {
    await sleep(SETTLE_MS);
    result = await measure([browser.process().pid], seconds);
  }
  result.blanks = (await page.evaluate(() => window.tumblerwerk.vblanks())) - blanks0;
  result.audio = await page.evaluate(() => window.tumblerwerk.audioStats());
  result.latencies = latencies;
  return result;
}

// A blank page whose sound is one AudioWorklet node playing silence, made as the
// game's page makes its own (same rate, same latency hint), on a key press (the
// browser lets sound start only after one).
async function floorCase(seconds) {
  for (const p of await browser.pages()) await p.close();
  const page = await browser.newPage();
  await page.goto(base + 'floor-of-a-page-with-sound');  // any page of the site's origin
  await page.evaluate((rate) => {
    document.body.innerHTML = '';
    addEventListener('keydown', async () => {
      const context = new AudioContext({ sampleRate: rate, latencyHint: 'interactive' });
      const code = `registerProcessor('silence', class extends AudioWorkletProcessor {
                      process(inputs, outputs) { return true; } });`;
      await context.audioWorklet.addModule(URL.createObjectURL(new Blob([code], { type: 'text/javascript' })));
      new AudioWorkletNode(context, 'silence', { numberOfInputs: 0, outputChannelCount: [2] })
        .connect(context.destination);
      await context.resume();
      window.floorContext = context;
    }, { once: true });
  }, RATE);
  await page.keyboard.press('KeyX');
  await page.waitForFunction(() => window.floorContext && window.floorContext.state === 'running', { timeout: 10000 });
  await sleep(SETTLE_MS);
  return measure([browser.process().pid], seconds);
}

// The hidden case's floor: a blank page of the site's origin behind another blank tab.
async function blankCase(seconds) {
  for (const p of await browser.pages()) await p.close();
  const page = await browser.newPage();
  await page.goto(base + 'floor-of-a-hidden-page');
  await page.evaluate(() => { document.body.innerHTML = ''; });
  const front = await browser.newPage();
  await front.bringToFront();
  await page.waitForFunction(() => document.hidden, { timeout: 5000, polling: 100 });
  await sleep(SETTLE_MS);
  return measure([browser.process().pid], seconds);
}

//----------------------------------------------------------------------------------
// The window, under an X server of its own.

function startXvfb() {
  return new Promise((done, fail) => {
    const x = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x800x24', '-nolisten', 'tcp'],
                    { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
    x.stdio[3].once('data', (d) => done({ x, display: ':' + String(d).trim() }));
    x.once('error', fail);
  });
}

function xdotool(display, args) {
  return spawnSync('xdotool', args, { env: { ...process.env, DISPLAY: display }, encoding: 'utf8', timeout: 20000 });
}

async function windowCase(name, seconds, probe) {
  const { x, display } = await startXvfb();
  const config = join(work, 'config');
  mkdirSync(join(config, 'tumblerwerk'), { recursive: true });
  writeFileSync(join(config, 'tumblerwerk', 'settings.ini'), 'hint_shown = true\n');
  const probeOut = join(work, 'probe.txt');
  rmSync(probeOut, { force: true });
  const game = spawn(GAME, [], {
    cwd: dirname(GAME), stdio: 'ignore',
    env: { ...process.env, DISPLAY: display, SDL_AUDIODRIVER: 'dummy', XDG_CONFIG_HOME: config,
           LD_PRELOAD: probe, TW_QUEUE_PROBE: probeOut },
  });
  const found = xdotool(display, ['search', '--sync', '--name', '^Tumblerwerk$']).stdout.trim().split('\n')[0];
  xdotool(display, ['windowfocus', '--sync', found]);
  let during;
  if (name === 'lift') {
    xdotool(display, ['keydown', 'Return', 'sleep', '0.1', 'keyup', 'Return']);  // START
    // One xdotool for the whole run: UP for 100 ms every second.
    const presses = Math.ceil((SETTLE_MS + seconds * 1000) / 1000);
    const chain = [];
    for (let i = 0; i < presses; i++) chain.push('keydown', 'Up', 'sleep', '0.1', 'keyup', 'Up', 'sleep', '0.9');
    during = spawn('xdotool', chain, { env: { ...process.env, DISPLAY: display }, stdio: 'ignore' });
  }
  await sleep(SETTLE_MS);
  const result = await measure([game.pid, x.pid], seconds);
  if (during) during.kill();
  game.kill('SIGTERM');
  await new Promise((r) => game.once('exit', r));
  x.kill('SIGTERM');
  await new Promise((r) => x.once('exit', r));
  const [, periods, sum, min, max, device] = readFileSync(probeOut, 'utf8').match(
    /periods (\d+) sum (\d+) min (\d+) max (\d+) device (\d+)/).map(Number);
  result.audio = { periods, queuedMean: sum / periods, queuedMin: min, queuedMax: max, deviceFrames: device };
  result.game = result.kinds.tumblerwerk;
  return result;
}

//----------------------------------------------------------------------------------

const fmt = (v) => v.toFixed(2);
// A run's share of a core by kind of process, as "renderer 9.89, browser 1.70, ...".
const byKind = (r) => Object.entries(r.kinds).filter(([, v]) => v >= 0.05).map(([k, v]) => `${k} ${fmt(v)}`).join(', ');
// Its threads that took at least 0.1 % of a core, the busiest first.
const byThread = (r) => Object.entries(r.threads).filter(([, v]) => v >= 0.1).sort((a, b) => b[1] - a[1])
  .map(([k, v]) => `${k} ${fmt(v)}`).join(', ');
const median = (values) => {
  const v = [...values].sort((a, b) => a - b), n = v.length;
  return n === 0 ? NaN : n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};

// The lock scene with the pin lifted every two seconds, the sound on, for `seconds`.
async function soak(seconds) {
  const page = await openGame();
  await soundOn(page, 'Enter');
  const end = Date.now() + seconds * 1000;
  while (Date.now() < end) {
    await page.keyboard.down('ArrowUp');
    await sleep(100);
    await page.keyboard.up('ArrowUp');
    await sleep(1900);
  }
  const a = await page.evaluate(() => window.tumblerwerk.audioStats());
  console.log(`soak: ${seconds} s of the lock scene, lifting every 2 s: ${a.underruns} underruns, ${a.dropped} pairs ` +
              `dropped, ${a.periods} periods; queue ahead of a period ${fmt(1000 * a.queuedMean / RATE)} ms mean ` +
              `(${fmt(1000 * a.queuedMin / RATE)} to ${fmt(1000 * a.queuedMax / RATE)}), cushion ${a.cushion}`);
}

async function main() {
  const soakAt = process.argv.indexOf('--soak');
  if (soakAt > 0) {
    const server = await serve(SITE, 0);
    base = `http://127.0.0.1:${server.address().port}/${process.env.TW_QUERY || ''}`;
    browser = await puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                       headless: true, args: ['--no-sandbox'] });
    console.log(`load before: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
    await soak(Number(process.argv[soakAt + 1]));
    console.log(`load after: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
    await browser.close();
    server.close();
    return;
  }
  const probe = join(work, 'sdl_queue_probe.so');
  const cc = spawnSync('cc', ['-O2', '-shared', '-fPIC', '-o', probe, join(ROOT, 'bench/sdl_queue_probe.c'),
                              ...spawnSync('pkg-config', ['--cflags', 'sdl2'], { encoding: 'utf8' }).stdout.trim().split(/\s+/),
                              '-ldl'], { encoding: 'utf8' });
  if (cc.status !== 0) throw new Error('cannot build the queue probe: ' + cc.stderr);
  const server = await serve(SITE, 0);
  base = `http://127.0.0.1:${server.address().port}/${process.env.TW_QUERY || ''}`;
  browser = await puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                     headless: true, args: ['--no-sandbox'] });
  console.log(`load before: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  const results = { page: { idle: [], lift: [], hidden: [], floor: [], blank: [] }, window: { idle: [], lift: [] } };
  for (let round = 1; round <= ROUNDS; round++) {
    // The floor right after the idle title, so that the two are measured as alike as
    // the machine allows (their difference is the figure).
    const pairs = Array.from({ length: PAIRS }, () => ['idle', 'floor']).flat();
    for (const name of [...pairs, 'lift', 'hidden'].filter((n) => CASES.includes('page-' + n))) {
      if (name === 'floor') {
        const r = await floorCase(SECONDS);
        results.page.floor.push(r);
        console.log(`round ${round} floor, a blank page playing silence: ${fmt(r.total)} % of a core (${byKind(r)})` +
                    `\n  threads: ${byThread(r)}`);
        continue;
      }
      const r = await pageCase(name, SECONDS);
      results.page[name].push(r);
      console.log(`round ${round} page ${name}: ${fmt(r.total)} % of a core ` +
                  `(${byKind(r)}), ${r.blanks} blanks passed\n  threads: ${byThread(r)}`);
    }
    if (CASES.includes('page-blank')) {
      const r = await blankCase(SECONDS);
      results.page.blank.push(r);
      console.log(`round ${round} blank, a blank page behind a blank tab: ${fmt(r.total)} % of a core (${byKind(r)})` +
                  `\n  threads: ${byThread(r)}`);
    }
    for (const name of ['idle', 'lift'].filter((n) => CASES.includes('window-' + n))) {
      const r = await windowCase(name, SECONDS, probe);
      results.window[name].push(r);
      console.log(`round ${round} window ${name}: game ${fmt(r.game)} %, with Xvfb ${fmt(r.total)} % of a core`);
    }
    console.log(`load: ${readFileSync('/proc/loadavg', 'utf8').trim()}`);
  }
  await browser.close();
  server.close();

  console.log('\nsummary (medians of the rounds, % of one core):');
  const m = (list, f) => median(list.map(f));
  const pageIdle = m(results.page.idle, (r) => r.total), pageLift = m(results.page.lift, (r) => r.total);
  const winIdle = m(results.window.idle, (r) => r.game), winLift = m(results.window.lift, (r) => r.game);
  const winIdleX = m(results.window.idle, (r) => r.total), winLiftX = m(results.window.lift, (r) => r.total);
  const hidden = m(results.page.hidden, (r) => r.total);
  console.log(`idle title: page ${fmt(pageIdle)}, window ${fmt(winIdle)} (with Xvfb ${fmt(winIdleX)}): ` +
              `${fmt(pageIdle / winIdle)} x (goal <= 2)`);
  console.log(`lifting:    page ${fmt(pageLift)}, window ${fmt(winLift)} (with Xvfb ${fmt(winLiftX)}): ` +
              `${fmt(pageLift / winLift)} x (goal <= 2)`);
  const blank = m(results.page.blank, (r) => r.total);
  console.log(`hidden tab: ${fmt(hidden)} (goal <= 0.5; a blank page so hidden: ${fmt(blank)}); ` +
              `blanks passed while hidden: ${results.page.hidden.map((r) => r.blanks).join(', ')}`);
  if (results.page.floor.length) {
    const floor = m(results.page.floor, (r) => r.total);
    console.log(`the browser's floor, a blank page playing silence: ${fmt(floor)} (` +
                `${fmt(floor / winIdle)} x the window's idle title)`);
    // Each idle title less the floor measured right after it, the median of those; and
    // the same without the browser's audio path, which is the same machinery in both.
    const paired = (f) => results.page.idle.map((r, i) => f(r) - f(results.page.floor[i]));
    const adds = median(paired((r) => r.total));
    const path = (r) => AUDIO_PATH.reduce((sum, t) => sum + (r.threads[t] || 0), 0);
    const own = median(paired((r) => r.total - path(r)));
    console.log(`what the page adds at the idle title: ${fmt(adds)} over the floor, ` +
                `${fmt(adds / winIdle)} x the window (goal <= 2); each pair: ${paired((r) => r.total).map(fmt).join(', ')}`);
    console.log(`  without the browser's audio path (${AUDIO_PATH.join(', ')}): ${fmt(own)}, ` +
                `${fmt(own / winIdle)} x the window; each pair: ${paired((r) => r.total - path(r)).map(fmt).join(', ')}`);
  }
  const latencies = results.page.lift.flatMap((r) => r.latencies);
  if (latencies.length) {
    // The game shows a press at the earliest in the picture it draws after the blank that
    // sampled it, on show from the next blank; the blanks it takes beyond that (the lift's
    // first frame shows the pick where it was) are the game's, the same in the window.
    const drawn = latencies.map((l) => l.drawn), sampled = latencies.map((l) => l.sampled);
    const page = latencies.map((l) => l.drawn - l.game);
    console.log(`picture latency, key to the first picture drawn after the sample: median ${fmt(median(drawn))} ` +
                `blanks (${fmt(Math.min(...drawn))} to ${fmt(Math.max(...drawn))}, ${latencies.length} presses), ` +
                `of which the game's own blanks ${[...new Set(latencies.map((l) => l.game))].join(', ')}; ` +
                `without them: median ${fmt(median(page))} (${fmt(Math.min(...page))} to ${fmt(Math.max(...page))}; ` +
                `goal <= 2); key to the blank that sampled it: median ${fmt(median(sampled))}`);
  }
  const pageAudio = results.page.lift.map((r) => r.audio);
  const ms = (pairs) => 1000 * pairs / RATE;
  for (const a of pageAudio)
    console.log(`page sound: queue ahead of a period ${fmt(ms(a.queuedMean))} ms mean (${fmt(ms(a.queuedMin))} to ` +
                `${fmt(ms(a.queuedMax))}), baseLatency ${fmt(1000 * a.baseLatency)} ms, outputLatency ` +
                `${fmt(1000 * a.outputLatency)} ms: heard ${fmt(ms(a.queuedMean) + 1000 * (a.baseLatency + a.outputLatency))} ms ` +
                `after; ${a.underruns} underruns in ${a.periods} periods (cushion ${a.cushion})`);
  for (const a of results.window.lift.map((r) => r.audio))
    console.log(`window sound: queue ahead of a period ${fmt(ms(a.queuedMean))} ms mean (${fmt(ms(a.queuedMin))} to ` +
                `${fmt(ms(a.queuedMax))}), device buffer ${a.deviceFrames} pairs ${fmt(ms(a.deviceFrames))} ms: heard ` +
                `${fmt(ms(a.queuedMean + a.deviceFrames))} ms after`);
}

main().catch((e) => {
  console.error('page_cost:', e.message);
  if (browser) browser.close();
  process.exitCode = 1;
}).finally(() => rmSync(work, { recursive: true, force: true }));
