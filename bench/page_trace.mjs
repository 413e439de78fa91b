// SPDX-License-Identifier: GPL-2.0-or-later
// Where the idle page's processor time goes, from Chromium's own trace (the DevTools
// protocol's Tracing) and the JavaScript profiler: the game's page at the title with
// the sound on, left to settle, then traced for a few seconds. Prints, per thread,
// the tasks it ran a second and their time; on the renderer's main thread the kinds of
// work (timers, messages, events, garbage collection) with counts and time a second;
// and the profiler's busiest functions by their own time.
//   node bench/page_trace.mjs SITE [SECONDS]   (TW_QUERY: the page's address's query)
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const SITE = resolve(process.argv[2] || join(ROOT, 'build/web/site'));
const SECONDS = Number(process.argv[3] || 5);
const MODULES = resolve(process.env.TW_NODE_MODULES || join(ROOT, 'build/web/node/node_modules'));
const puppeteer = createRequire(join(MODULES, 'x.js'))('puppeteer-core');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const CATEGORIES = ['toplevel', 'devtools.timeline', 'disabled-by-default-devtools.timeline', 'v8', 'audio',
                    'blink', 'gpu', 'cc'];
// The main thread's events that say what a task was for.
const KINDS = ['TimerFire', 'FunctionCall', 'EventDispatch', 'MinorGC', 'MajorGC', 'V8.GC_SCAVENGER',
               'V8.GCScavenger', 'V8.GCFinalizeMC', 'FireAnimationFrame', 'Paint', 'UpdateLayoutTree',
               'Layout', 'HitTest', 'ParseHTML', 'v8.callFunction', 'RunMicrotasks', 'V8.GCIncrementalMarking'];

const server = await serve(SITE, 0);
const base = `http://127.0.0.1:${server.address().port}/${process.env.TW_QUERY || ''}`;
const browser = await puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                         headless: true, args: ['--no-sandbox'] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  await page.goto(base);
  await page.waitForFunction(() => window.tumblerwerk && window.tumblerwerk.firstPictureAt, { timeout: 30000 });
  await page.keyboard.down('KeyX');
  await sleep(100);
  await page.keyboard.up('KeyX');
  await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 10000 });
  await sleep(3000);

  const session = await page.createCDPSession();
  await session.send('Profiler.enable');
  await session.send('Profiler.setSamplingInterval', { interval: 200 });
  await page.tracing.start({ categories: CATEGORIES });
  await session.send('Profiler.start');
  await sleep(SECONDS * 1000);
  const { profile } = await session.send('Profiler.stop');
  const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString("utf8"));
  report(trace.traceEvents, profile);
} finally {
  await browser.close();
  server.close();
}

function report(events, profile) {
  const names = new Map();  // "pid/tid" -> thread name
  for (const e of events)
    if (e.ph === 'M' && e.name === 'thread_name') names.set(`${e.pid}/${e.tid}`, e.args.name);
  const first = Math.min(...events.filter((e) => e.ts).map((e) => e.ts));
  const last = Math.max(...events.filter((e) => e.ts).map((e) => e.ts + (e.dur || 0)));
  const span = (last - first) / 1e6;
  console.log(`traced ${span.toFixed(2)} s`);

  // Top-level tasks per thread: those of the 'toplevel' category, complete events.
  const tasks = new Map();
  for (const e of events) {
    if (e.ph !== 'X' || !e.cat.split(',').includes('toplevel')) continue;
    const key = names.get(`${e.pid}/${e.tid}`) || `${e.pid}/${e.tid}`;
    const t = tasks.get(key) || { count: 0, us: 0, from: new Map() };
    t.count++;
    t.us += e.dur || 0;
    // Where the task was posted from (Chromium's source function), or the event's name.
    const from = e.args?.src_func ? `${e.args.src_file.split('/').pop()} ${e.args.src_func}` : e.name;
    const f = t.from.get(from) || { count: 0, us: 0 };
    f.count++;
    f.us += e.dur || 0;
    t.from.set(from, f);
    tasks.set(key, t);
  }
  console.log('\ntop-level tasks by thread (tasks a second, ms of work a second = % of a core x 10):');
  for (const [name, t] of [...tasks].sort((a, b) => b[1].us - a[1].us))
    console.log(`  ${name.padEnd(32)} ${(t.count / span).toFixed(1).padStart(7)} tasks/s  ` +
                `${(t.us / 1000 / span).toFixed(2).padStart(7)} ms/s`);
  for (const [name, t] of [...tasks].filter(([, t]) => t.us / 1000 / span > 2))
    for (const [from, f] of [...t.from].sort((a, b) => b[1].us - a[1].us).slice(0, 8))
      console.log(`    ${name.slice(0, 14)}: ${from.padEnd(60)} ${(f.count / span).toFixed(1).padStart(7)}/s ` +
                  `${(f.us / 1000 / span).toFixed(2).padStart(7)} ms/s`);

  // The renderer's main thread: what its work was.
  // The game's renderer: the one whose main thread fired timers.
  const timer = events.find((e) => e.name === 'TimerFire');
  if (timer) {
    const { pid, tid } = timer;
    const kinds = new Map();
    for (const e of events) {
      if (e.pid !== pid || e.tid !== tid || e.ph !== 'X' || !KINDS.includes(e.name)) continue;
      let what = e.name;
      if (e.name === 'EventDispatch') what += ' ' + (e.args?.data?.type || '');
      if (e.name === 'FunctionCall') what += ' ' + (e.args?.data?.functionName || '') + ' ' +
                                          (e.args?.data?.url || '').split('/').pop();
      const k = kinds.get(what) || { count: 0, us: 0 };
      k.count++;
      k.us += e.dur || 0;
      kinds.set(what, k);
    }
    console.log('\nthe renderer main thread\'s work (counts a second, ms a second; nested kinds overlap):');
    for (const [what, k] of [...kinds].sort((a, b) => b[1].us - a[1].us).slice(0, 25))
      console.log(`  ${what.padEnd(60)} ${(k.count / span).toFixed(1).padStart(7)}/s ` +
                  `${(k.us / 1000 / span).toFixed(3).padStart(8)} ms/s`);
  }

  // The profiler: own time by function.
  const self = new Map();
  const byId = new Map(profile.nodes.map((n) => [n.id, n]));
  const deltas = profile.timeDeltas;
  for (let i = 0; i < profile.samples.length; i++) {
    const node = byId.get(profile.samples[i]);
    const f = node.callFrame;
    const key = `${f.functionName || '(anonymous)'} ${f.url.split('/').pop()}`;
    self.set(key, (self.get(key) || 0) + (deltas[i + 1] ?? deltas[i]));
  }
  const total = (profile.endTime - profile.startTime);
  console.log('\nprofiler, own time (ms a second) of the busiest functions:');
  for (const [key, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30))
    console.log(`  ${key.padEnd(60)} ${(us / 1000 / (total / 1e6)).toFixed(3).padStart(8)}`);
}
