// SPDX-License-Identifier: GPL-2.0-or-later
// The page's sound (web/sound.js): the music once a key has been pressed, both ways
// to the worklet (the ring shared with a cross-origin isolated page, the periods
// posted on a plain host), a line when its sound player cannot load, and the window's
// sound keys: M, - and + change the settings panel's mute and volume, kept and said.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/sound_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import { join } from 'node:path';
import { base, comesTrue, differingPixels, holdKey, open, plainBase, screen, siteVariant, title, until, useSite,
         vblanks, waitForPicture } from './support.mjs';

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

  // Each key (by its place, and what a US keyboard makes of it), and the volume and
  // mute after it, from 100 % and the sound on; what the live region says.
  const SOUND_KEYS = [
    { code: 'Minus', volume: 90, mute: false, said: 'Volume 90 %' },
    { code: 'NumpadSubtract', volume: 80, mute: false, said: 'Volume 80 %' },
    { code: 'Equal', volume: 90, mute: false, said: 'Volume 90 %' },  // "+" is on "=" there
    { code: 'KeyM', volume: 90, mute: true, said: 'Mute on' },
    { code: 'NumpadAdd', volume: 100, mute: false, said: 'Volume 100 %' },  // a volume key turns the sound on
    { code: 'Equal', volume: 100, mute: false, said: 'Volume 100 %' },  // no further
    { code: 'KeyM', volume: 100, mute: true, said: 'Mute on' },
    { code: 'KeyM', volume: 100, mute: false, said: 'Mute off' },
  ];
  test('M, - and + change the volume and mute as the settings panel does: kept, shown and said', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    await page.evaluate(() => localStorage.clear());
    const state = () => page.evaluate(() => ({
      volume: Number(document.getElementById('setting-volume').value),
      mute: document.getElementById('setting-mute').checked,
      kept: [localStorage.getItem('tumblerwerk.volume'), localStorage.getItem('tumblerwerk.mute') ?? 'off'],  // off: the default
    }));
    for (const [i, key] of SOUND_KEYS.entries()) {
      await page.evaluate(() => { document.getElementById('said').textContent = ''; });
      await page.keyboard.press(key.code);
      const said = await comesTrue(page, (text) => document.getElementById('said').textContent === text, {}, key.said);
      assert.ok(said, `${i}: ${key.code} said "${await page.$eval('#said', (e) => e.textContent)}", not "${key.said}"` +
                page.errors());
      assert.deepEqual(await state(), { volume: key.volume, mute: key.mute,
                                        kept: [String(key.volume), key.mute ? 'on' : 'off'] }, `${i}: ${key.code}`);
    }
    assert.equal(differingPixels(await screen(page), title()), 0, 'the game saw none of them: the title shows');
    await page.evaluate(() => localStorage.clear());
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
