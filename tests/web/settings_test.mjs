// SPDX-License-Identifier: GPL-2.0-or-later
// The page's settings panel (web/settings.js): F2 and the bar's button open it, Escape,
// F2 and its Close button close it and the focus goes back (to the page after a click);
// on a phone its Close stays in sight and a tap outside closes it; a new game speed shows in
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
  blanksPast, comesTrue, differingPixels, fingersDown, fingersUp, gamepadStandIn, open, openPhone, padPress, PHONES,
  requireModule, screen, tabTo, tap, title, useSite, vblanks, waitForPicture,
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
    // focusBack: the focused element's id after ('': the page's body).
    const ways = [
      { open: () => page.keyboard.press('F2'), close: () => page.keyboard.press('F2'), name: 'F2, F2', focusBack: '' },
      { open: () => page.click('#settings'), close: () => page.keyboard.press('Escape'), name: 'a click, Escape',
        focusBack: '' },  // the mouse left the focus with the page, whose keys are the game's
      { open: async () => { await tabTo(page, 'settings'); await page.keyboard.press('Enter'); },
        close: () => page.keyboard.press('Escape'), name: 'Tab and Enter, Escape', focusBack: 'settings' },
      { open: () => page.keyboard.press('F2'), close: () => page.click('#settings-close'), name: 'F2, Close',
        focusBack: 'settings' },
    ];
    for (const way of ways) {
      await way.open();
      assert.ok(await opens(page, true), `${way.name}: opened` + page.errors());
      assert.equal(await focused(page), 'setting-speed', `${way.name}: the first row has the focus`);
      await way.close();
      assert.ok(await opens(page, false), `${way.name}: closed` + page.errors());
      // The focus goes back as the close event comes, a task after the panel closed.
      const back = await comesTrue(page, (id) => document.activeElement.id === id, {}, way.focusBack);
      assert.ok(back, `${way.name}: the focus on "${await focused(page)}", not "${way.focusBack}"`);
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
    const half = await page.$eval('#setting-speed', (e) => [...e.options].find((o) => o.text === '50 %').value);
    await page.select('#setting-speed', half);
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
    await padPress(page, 0, PAD.LEFT);  // speed: 100 -> 75 (left is less)
    assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === '75 %'),
              'left changed the speed' + page.errors());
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

  for (const [where, phone] of [['portrait', PHONES.portrait], ['landscape', PHONES.landscape]]) {
    test(`on a phone (${where}): Close stays in sight as the rows scroll, a tap outside closes it`, async () => {
      const page = await openPhone('', phone);
      await waitForPicture(page, title());
      assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad shows');
      await tap(page, 'settings');
      assert.ok(await opens(page, true), 'opened by the pad\'s button' + page.errors());
      // Close is in sight: on the screen, inside the panel's box and on top at its middle.
      const closeInSight = () => page.evaluate(() => {
        const close = document.getElementById('settings-close'), r = close.getBoundingClientRect();
        const box = document.getElementById('settings-panel').getBoundingClientRect();
        return r.top >= box.top && r.bottom <= box.bottom && r.bottom <= innerHeight &&
               document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2) === close;
      });
      assert.ok(await closeInSight(), 'Close in sight with the first row');
      await page.$eval('#settings-rows .row:last-child', (e) => e.scrollIntoView({ block: 'end' }));
      assert.ok(await closeInSight(), 'Close in sight with the last row');

      const fingerAt = async (point) => {
        await fingersDown(page, [{ ...point, id: 1 }]);
        await fingersUp(page);
      };
      const heading = await page.$eval('#settings-title', (e) => {
        const r = e.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      await fingerAt(heading);
      assert.equal(await isOpen(page), true, 'a tap inside leaves it open');
      // Beside the panel where there is room, else below it.
      const outside = await page.$eval('#settings-panel', (e) => {
        const r = e.getBoundingClientRect();
        return r.left >= 16 ? { x: r.left / 2, y: r.top + r.height / 2 } : { x: innerWidth / 2, y: (r.bottom + innerHeight) / 2 };
      });
      await fingerAt(outside);
      assert.ok(await opens(page, false), `a tap outside at ${JSON.stringify(outside)} closed it` + page.errors());
      await page.close();
    });
  }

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
