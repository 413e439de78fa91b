// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound (web/sound.js): the music once a key has been pressed, both ways
// to the worklet (the ring shared with a cross-origin isolated page, the periods
// posted on a plain host), and a line when its sound player cannot load.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/sound_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { base, comesTrue, holdKey, open, plainBase, siteVariant, title, until, useSite, vblanks,
         waitForPicture } from './support.mjs';

useSite();

describe('the sound', () => {
  for (const [host, path, site] of [['an isolated', 'shared', () => base], ['a plain', 'posted', () => plainBase]])
  test(`plays the music once a key has been pressed (${host} host: the periods ${path})`, async () => {
    const page = await open('', site());
    await waitForPicture(page, title());
    assert.equal(await page.evaluate(() => window.tumblerwerk.audioLevel()), 0, 'silent before any key');
    await holdKey(page, 'KeyX');  // CIRCLE: the title waits for START
    const heard = await comesTrue(page, () => window.tumblerwerk.audioLevel() >= 0.01, { timeout: 30000, polling: 100 });
    const level = await page.evaluate(() => window.tumblerwerk.audioLevel());
    assert.ok(heard, `the music's level ${level}` + page.errors());
    assert.equal(await page.$eval('#sound', (e) => e.hidden), true, 'the sound note is gone');
    const stats = await page.evaluate(() => window.tumblerwerk.audioStats());
    assert.equal(stats.path, path, 'the way the periods go to the worklet');
    assert.ok(stats.periods > 0 && stats.dropped === 0, `periods handed over, none dropped: ${JSON.stringify(stats)}`);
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
});
