// SPDX-License-Identifier: GPL-2.0-or-later
// The page's pace against the desktop build and as the window has it: a headless run at
// ?speed=50 traced as at full speed; on a played page P holds the game (no blank
// passes across the page's turns), each period key press lets exactly one blank pass,
// a button tapped while held is read at the stepped blank, the pace shows under the
// picture (never in it), and the leave dialog opens and leaves while held; a picture
// that stands still lets the blanks wait, several a turn, until a key comes.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/pace_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import {
  comesTrue, differingPixels, gameCopy, headlessRun, holdKey, nativeRun, open, ROOT, screen, title, useSite, vblanks,
  waitForPicture,
} from './support.mjs';

useSite();

// Waits until the page has taken `count` more turns of the console (its timers), each
// of which passes the blanks that are due.
async function turnsPast(page, count) {
  const from = await page.evaluate(() => window.tumblerwerk.turns());
  const came = await comesTrue(page, (n) => window.tumblerwerk.turns() >= n, {}, from + count);
  assert.ok(came, `the page took no ${count} turns after turn ${from}` + page.errors());
}

const pressKey = (page, code) => page.evaluate((code) => {
  for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code, key: code, bubbles: true }));
}, code);

const paceMark = (page) => page.$eval('#pace', (e) => e.textContent);

describe('the page\'s pace', () => {
  test('a headless run at ?speed=50 is traced as at full speed', async () => {
    const frames = 600, script = 'scripts/win.script';
    const native = nativeRun(gameCopy('full'), ['--script', join(ROOT, 'examples/win.script'), '--max-frames', String(frames)]);
    const run = await headlessRun(`?headless&speed=50&script=${script}&max-frames=${frames}`);
    assert.equal(run.exitStatus, native.status, 'exit status' + run.page.errors());
    assert.ok(run.trace === native.trace, 'the traces differ' + run.page.errors());
    assert.equal(await paceMark(run.page), '50 %', 'the game ran at half speed');
    await run.page.close();
  });

  test('P holds, each period key lets one blank pass, a CROSS tapped while held is read at it; the dialog leaves', async () => {
    const page = await open('?trace');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    assert.equal(await paceMark(page), '', 'no mark at full speed');

    await pressKey(page, 'KeyP');
    await turnsPast(page, 1);  // the turn that took the hold's moment
    const held = await vblanks(page);
    await turnsPast(page, 5);
    assert.equal(await vblanks(page), held, 'blanks passed while held' + page.errors());
    assert.equal(await paceMark(page), 'paused', 'the mark under the picture');
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'nothing drawn into the picture');

    for (const step of [1, 2, 3]) {
      await pressKey(page, 'Period');
      await turnsPast(page, 3);
      assert.equal(await vblanks(page), held + step, `step ${step}: one blank` + page.errors());
    }
    await pressKey(page, 'KeyZ');  // CROSS, down and up while held
    await turnsPast(page, 3);
    assert.equal(await vblanks(page), held + 3, 'a button lets no blank pass');
    await pressKey(page, 'Period');
    await turnsPast(page, 3);
    const stepped = held + 4;
    assert.equal(await vblanks(page), stepped);

    await pressKey(page, 'BracketLeft');
    assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === 'paused \u00b7 75 %'),
              'the speed in the mark' + page.errors());

    await holdKey(page, 'Escape');  // the dialog, still held
    assert.ok(await comesTrue(page, () => /leave dialog/.test(document.getElementById('screen').getAttribute('aria-label'))),
              'the dialog opened while held' + page.errors());
    await holdKey(page, 'Enter');  // quit: the console goes on to take it
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0, page.errors());
    const trace = await page.evaluate(() => window.tumblerwerk.trace);
    const reads = trace.split('\n').filter((line) => line.startsWith('ctrl '));
    assert.ok(reads.includes(`ctrl ${stepped} 0x4000`), `CROSS read at the stepped blank ${stepped}: ` +
              reads.filter((l) => Number(l.split(' ')[1]) > held - 2).slice(0, 8).join(', '));
    await page.close();
  });

  test('a picture that stands still lets the blanks wait, three a turn, the music on; a key ends it at once', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    await holdKey(page, 'KeyX');  // the sound starts (CIRCLE: the title waits for START)
    assert.ok(await comesTrue(page, () => window.tumblerwerk.blanksWait(), { timeout: 30000, polling: 100 }),
              'the blanks wait at the still title' + page.errors());
    const count = () => page.evaluate(() => [window.tumblerwerk.turns(), window.tumblerwerk.vblanks()]);
    const [turns, blanks] = await count();
    await turnsPast(page, 20);
    const [turnsAfter, blanksAfter] = await count();
    assert.ok(blanksAfter - blanks >= 2.5 * (turnsAfter - turns),
              `${blanksAfter - blanks} blanks in ${turnsAfter - turns} turns` + page.errors());
    assert.ok(await comesTrue(page, () => window.tumblerwerk.audioLevel() >= 0.01, { timeout: 10000, polling: 100 }),
              'the music plays on' + page.errors());
    const waitsAfterKey = await page.evaluate(() => {
      dispatchEvent(new KeyboardEvent('keydown', { code: 'KeyX', key: 'x', bubbles: true }));
      const waits = window.tumblerwerk.blanksWait();
      dispatchEvent(new KeyboardEvent('keyup', { code: 'KeyX', key: 'x', bubbles: true }));
      return waits;
    });
    assert.equal(waitsAfterKey, false, 'a key takes the blanks back on time at once');
    await page.close();
  });
});
