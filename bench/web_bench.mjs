// SPDX-License-Identifier: GPL-2.0-or-later
// The browser edition's figures (bench/README.md): the whole site's size, the time
// from navigation to the title on 127.0.0.1 in headless Chromium, and one lock-scene
// frame in the page (bench/scene_web.cpp) against the desktop engine's portable path
// (scene_bench's Scene/assets/portable), taken alternately in the same minutes.
//   ./web.sh bench [SCENE_BENCH]     (SCENE_BENCH: build/bench/bench/scene_bench)
import { spawnSync } from 'node:child_process';
import { readFileSync, readdirSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { serve } from '../web/serve.mjs';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const SITE = resolve(process.argv[2] || join(ROOT, 'build/web/site'));
const NATIVE = resolve(process.argv[3] || join(ROOT, 'build/bench/bench/scene_bench'));
const SCENE_PAGE = resolve(SITE, '../bench');
const MODULES = resolve(process.env.TW_NODE_MODULES || join(ROOT, 'build/web/node/node_modules'));
const puppeteer = createRequire(join(MODULES, 'x.js'))('puppeteer-core');
const TITLE_RUNS = 11, SCENE_ROUNDS = 3;

const median = (values) => {
  const v = [...values].sort((a, b) => a - b), n = v.length;
  return n % 2 ? v[(n - 1) / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
};

function sizes(dir, prefix = '') {
  const out = [];
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    const path = join(dir, entry.name);
    if (entry.isDirectory()) out.push(...sizes(path, prefix + entry.name + '/'));
    else out.push([prefix + entry.name, statSync(path).size]);
  }
  return out;
}

// Navigation start to the first picture on the canvas (the title), a fresh page and
// no cache each time, as a first visit.
async function timeToTitle(browser, url) {
  const times = [];
  for (let i = 0; i < TITLE_RUNS; i++) {
    const page = await browser.newPage();
    await page.setCacheEnabled(false);
    await page.goto(url);
    await page.waitForFunction(() => window.tumblerwerk && window.tumblerwerk.firstPictureAt, { timeout: 20000 });
    times.push(await page.evaluate(() => window.tumblerwerk.firstPictureAt));
    await page.close();
  }
  return times;
}

async function scenePage(browser, url) {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.benchLines.includes('done'), { timeout: 120000 });
  const lines = await page.evaluate(() => window.benchLines);
  await page.close();
  const line = lines.find((l) => l.startsWith('scene_us'));
  if (!line) throw new Error('the scene page printed: ' + lines.join(' | '));
  return Number(line.split(' ')[2]);
}

// The desktop's median CPU time of Scene/assets/portable, from Google Benchmark's
// JSON file (the program's own reporter prints ratios on its standard output).
function sceneNative() {
  const out = join(tmpdir(), `tw-scene-${process.pid}.json`);
  const run = spawnSync(NATIVE, ['--benchmark_filter=^Scene/assets/portable$', '--benchmark_repetitions=10',
    '--benchmark_min_time=0.1', '--benchmark_report_aggregates_only=true', `--benchmark_out=${out}`,
    '--benchmark_out_format=json'], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`${NATIVE} failed: ${run.stderr}`);
  const json = JSON.parse(readFileSync(out, 'utf8'));
  rmSync(out);
  const m = json.benchmarks.find((b) => b.aggregate_name === 'median');
  const scale = { us: 1, ns: 1e-3, ms: 1e3 }[m.time_unit];
  return m.cpu_time * scale;
}

const files = sizes(SITE);
const total = files.reduce((s, [, n]) => s + n, 0);
console.log(`site: ${(total / 1e6).toFixed(3)} MB (${total} bytes) in ${files.length} files`);
for (const [name, n] of files.sort((a, b) => b[1] - a[1])) console.log(`  ${String(n).padStart(9)}  ${name}`);

const server = await serve(SITE, 0);
const sceneServer = await serve(SCENE_PAGE, 0);
const browser = await puppeteer.launch({ executablePath: process.env.TW_CHROMIUM || '/usr/bin/chromium',
                                         headless: true, args: ['--no-sandbox'] });
try {
  const times = await timeToTitle(browser, `http://127.0.0.1:${server.address().port}/`);
  console.log(`navigation to the title: median ${median(times).toFixed(0)} ms ` +
              `(${Math.min(...times).toFixed(0)} to ${Math.max(...times).toFixed(0)}, ${times.length} runs)`);

  const page = [], native = [];
  for (let round = 0; round < SCENE_ROUNDS; round++) {
    page.push(await scenePage(browser, `http://127.0.0.1:${sceneServer.address().port}/`));
    native.push(sceneNative());
  }
  const ratios = page.map((p, i) => p / native[i]);
  console.log(`lock scene, page: ${page.map((v) => v.toFixed(1)).join(', ')} us`);
  console.log(`lock scene, desktop portable path: ${native.map((v) => v.toFixed(1)).join(', ')} us`);
  console.log(`page / desktop portable: ${ratios.map((v) => v.toFixed(2)).join(', ')} (median ${median(ratios).toFixed(2)})`);
} finally {
  await browser.close();
  server.close();
  sceneServer.close();
}
