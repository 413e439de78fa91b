// SPDX-License-Identifier: GPL-2.0-or-later
// The page for a screen reader and the keyboard: axe-core (from npm, beside
// puppeteer-core) finds no violation of the WCAG 2.x A and AA rules on the title, the
// lock scene and the leave dialog, on a desktop and on an emulated phone with the touch
// pad (its pace buttons shown); the canvas says in words what is on show; a focused pad button takes Enter as
// its own press.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/a11y_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import {
  comesTrue, differingPixels, holdKey, open, openPhone, PHONES, requireModule, scene, tabTo, tap, title, useSite,
  waitForPicture,
} from './support.mjs';

useSite();

const AXE = readFileSync(requireModule.resolve('axe-core/axe.min.js'), 'utf8');
const TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'wcag22aa'];

// axe's violations on the page as it stands, one line each.
async function violations(page) {
  if (!(await page.evaluate(() => 'axe' in window))) await page.evaluate(AXE);
  const found = await page.evaluate((tags) => window.axe.run(document, { runOnly: { type: 'tag', values: tags } })
    .then((r) => r.violations.map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(' ')).join(', ')})`)), TAGS);
  return found;
}

const paceButtons = () => localStorage.setItem('tumblerwerk.paceButtons', 'on');
const shows = (page) => page.$eval('#screen', (e) => e.getAttribute('aria-label'));
const showsNow = (page, pattern) =>
  comesTrue(page, (source) => new RegExp(source).test(document.getElementById('screen').getAttribute('aria-label')),
            {}, pattern.source);

// Each scene: how to get there from the one before, and what the canvas says of it.
const SCENES = [
  { name: 'the title', says: /title/, go: async () => {} },
  { name: 'the lock scene', says: /lock/, go: async (page, phone) => (phone ? tap(page, 'start') : holdKey(page, 'Enter')) },
  { name: 'the leave dialog', says: /leave dialog/, go: async (page, phone) => (phone ? tap(page, 'leave') : holdKey(page, 'Escape')) },
];

describe('the page for a screen reader and the keyboard', () => {
  for (const where of ['desktop', 'phone']) {
    test(`has no WCAG A or AA violation on the title, the lock and the dialog (${where})`, async () => {
      const phone = where === 'phone';
      const page = phone ? await openPhone('', PHONES.portrait, undefined, paceButtons) : await open('');
      await waitForPicture(page, title());
      if (phone) {
        assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad shows');
        assert.ok(await page.$eval('#touchpad .pause', (e) => !e.hidden), 'the setting shows the pace buttons');
      }
      for (const s of SCENES) {
        await s.go(page, phone);
        assert.ok(await showsNow(page, s.says), `${s.name}: the canvas says "${await shows(page)}"` + page.errors());
        assert.deepEqual(await violations(page), [], s.name);
      }
      await page.close();
    });
  }

  test('a focused pad button takes Enter as its press, and the pad is reached by Tab', async () => {
    const page = await openPhone('', PHONES.portrait);
    await waitForPicture(page, title());
    assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad shows');
    await tabTo(page, 'cross');
    await tabTo(page, 'start');
    await page.keyboard.press('Enter');  // on START
    const lockScene = scene();
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START pressed' + page.errors());
    await page.close();
  });
});
