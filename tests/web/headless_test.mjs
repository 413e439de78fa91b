// SPDX-License-Identifier: GPL-2.0-or-later
// The page's headless runs (?headless&script=URL&max-frames=N) against the desktop
// build's: the demo game's trace byte for byte, a bad script refused with the desktop's
// line and status, and missing or broken assets giving the desktop's lines.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/headless_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync, truncateSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { gameCopy, headlessRun, nativeRun, ROOT, siteVariant, useSite, work } from './support.mjs';

useSite();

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
