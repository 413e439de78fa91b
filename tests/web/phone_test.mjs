// SPDX-License-Identifier: GPL-2.0-or-later
// The page on a phone (web/phone.js): full screen on the first tap, the screen held
// awake while the game runs and the page shows.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/phone_test.mjs
import { describe, test } from 'node:test';
import { browser, fingersDown, fingersUp, openPhone, PHONES, tap, title, useSite, waitForPicture } from './support.mjs';

useSite();

describe('the page on a phone', () => {
  test('enters full screen on the first tap and holds the screen awake while it shows, until the end', async () => {
    const page = await openPhone('', PHONES.landscape);
    await waitForPicture(page, title());
    await page.waitForFunction(() => window.tumblerwerk.wakeLockHeld(), { timeout: 5000 });
    const other = await browser.newPage();  // in front: the game's page is hidden
    await other.bringToFront();
    await page.waitForFunction(() => document.visibilityState === 'hidden' && !window.tumblerwerk.wakeLockHeld(),
                               { timeout: 5000, polling: 100 });  // a hidden page has no animation frames
    await other.close();
    await page.bringToFront();
    await page.waitForFunction(() => window.tumblerwerk.wakeLockHeld(), { timeout: 5000 });
    await fingersDown(page, [{ x: 420, y: 200, id: 1 }]);
    await fingersUp(page);
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement, { timeout: 5000 });
    await tap(page, 'leave');
    await tap(page, 'quit');
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    await page.waitForFunction(() => !window.tumblerwerk.wakeLockHeld(), { timeout: 5000 });
    await page.close();
  });
});
