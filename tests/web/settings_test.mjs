// SPDX-License-Identifier: GPL-2.0-or-later
// The page's settings panel (web/settings.js): F2 and the bar's button open it, Escape,
// F2 and its Close button close it and the focus goes back; a new game speed shows in
// the pace mark and is kept across a reload; a gamepad alone chooses a row, changes it
// and closes the panel with B, and the game sees no button, key or pad, while it is
// open; axe-core finds no WCAG A or AA violation on the open panel, on a desktop and
// on an emulated phone (opened by the touch pad's button).
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/settings_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  blanksPast, comesTrue, differingPixels, gamepadStandIn, open, openPhone, padPress, PHONES, requireModule, screen,
  tap, title, useSite, vblanks, waitForPicture,
} from './support.mjs';

useSite();

const AXE = readFileSync(requireModule.resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];
const PAD = { B: 1, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };

async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  return page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } })
    .then((r) => r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`)), TAGS);
}

const isOpen = (page) => page.$eval('#settings-panel', (e) => e.open);
const opens = (page, want) => comesTrue(page, (w) => document.getElementById('settings-panel').open === w, {}, want);
const focused = (page) => page.evaluate(() => document.activeElement.id);
const paceMark = (page) => page.$eval('#pace', (e) => e.textContent);
const forget = (page) => page.evaluate(() => localStorage.clear());

describe('the page\'s settings panel', () => {
  test('opens by F2 and the bar\'s button, closes by Escape, F2 and Close, the focus back where it was', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    const ways = [
      { open: () => page.keyboard.press('F2'), close: () => page.keyboard.press('F2'), name: 'F2, F2' },
      { open: () => page.click('#settings'), close: () => page.keyboard.press('Escape'), name: 'button, Escape',
        focusBack: 'settings' },
      { open: () => page.keyboard.press('F2'), close: () => page.click('#settings-close'), name: 'F2, Close' },
    ];
    for (const way of ways) {
      await way.open();
      assert.ok(await opens(page, true), `${way.name}: opened` + page.errors());
      assert.equal(await focused(page), 'setting-speed', `${way.name}: the first row has the focus`);
      await way.close();
      assert.ok(await opens(page, false), `${way.name}: closed` + page.errors());
      if (way.focusBack) assert.equal(await focused(page), way.focusBack, `${way.name}: the focus back`);
    }
    // Tab goes round the panel's controls and stays in it.
    await page.keyboard.press('F2');
    assert.ok(await opens(page, true));
    const count = await page.$$eval('#settings-panel select, #settings-panel input, #settings-panel button', (a) => a.length);
    for (let i = 0; i < count; i++) await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'setting-speed', 'Tab came round to the first row');
    await page.keyboard.press('Escape');
    assert.equal(await paceMark(page), '', 'the leave dialog did not open, nothing changed');
    assert.ok(!/leave dialog/.test(await page.$eval('#screen', (e) => e.getAttribute('aria-label'))), 'no leave dialog');
    await page.close();
  });

  test('a new game speed shows in the pace mark and is kept across a reload; [ keeps its own', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    await page.click('#settings');
    await page.select('#setting-speed', '2');  // the third value, 50 %
    assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === '50 %'),
              'the mark under the picture' + page.errors());
    await page.keyboard.press('Escape');
    await page.reload();
    await waitForPicture(page, title());
    assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === '50 %'),
              'the kept speed after a reload' + page.errors());
    await page.keyboard.press('BracketLeft');
    assert.ok(await comesTrue(page, () => localStorage.getItem('tumblerwerk.speed') === '25'), '[ kept as the setting');
    await page.keyboard.press('F2');
    assert.equal(await page.$eval('#setting-speed', (e) => e.selectedOptions[0].textContent), '25 %', 'the panel says it');
    await forget(page);
    await page.close();
  });

  test('a gamepad moves between rows, changes one and closes with B; the game sees no button meanwhile', async () => {
    const page = await open('', undefined, gamepadStandIn);
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    await page.evaluate(() => window.testPad.plug(0));
    await page.keyboard.press('F2');
    assert.ok(await opens(page, true), 'opened' + page.errors());
    await padPress(page, 0, PAD.RIGHT);  // speed: 100 -> 75
    assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === '75 %'),
              'right changed the speed' + page.errors());
    await padPress(page, 0, PAD.DOWN);
    assert.equal(await focused(page), 'setting-pause_on_focus_loss', 'down chose the next row');
    await padPress(page, 0, PAD.LEFT);  // off
    assert.equal(await page.evaluate(() => localStorage.getItem('tumblerwerk.pause_on_focus_loss')), 'off');
    await padPress(page, 0, PAD.START);
    await page.evaluate(() => {  // START's key, as the window has it
      for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code: 'Enter', key: 'Enter' }));
    });
    await padPress(page, 0, PAD.B);
    assert.ok(await opens(page, false), 'B closed it' + page.errors());
    await blanksPast(page, await vblanks(page), 30);
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'the title still shows: START was not the game\'s');
    assert.ok(!(await isOpen(page)));
    await forget(page);
    await page.close();
  });

  for (const where of ['desktop', 'phone']) {
    test(`has no WCAG A or AA violation while open (${where})`, async () => {
      const phone = where === 'phone';
      const page = phone ? await openPhone('', PHONES.portrait) : await open('');
      await waitForPicture(page, title());
      if (phone) {
        assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad shows');
        await tap(page, 'settings');
      } else {
        await page.keyboard.press('F2');
      }
      assert.ok(await opens(page, true), 'opened' + page.errors());
      assert.deepEqual(await violations(page), []);
      await page.close();
    });
  }
});
