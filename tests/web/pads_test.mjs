// SPDX-License-Identifier: GPL-2.0-or-later
// Listening for game controllers (web/pads.js): from the page's start until a key or a
// touch plays the game, for good once a controller has come (remembered on the next
// visit), always with the player's setting; nothing reads the pads before one has
// come. Each test has a browser context of its own (its own localStorage).
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/pads_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { base, browser, centre, differingPixels, fingersDown, fingersUp, gamepadStandIn, holdKey, openPhone, padPress,
         PHONES, scene, title, useSite, waitForPicture } from './support.mjs';

useSite();

// A desktop page in `context`, at the title.
async function openIn(context, prepare = null) {
  const page = await context.newPage();
  await page.setViewport({ width: 1024, height: 700 });
  await page.evaluateOnNewDocument(gamepadStandIn);
  if (prepare) await page.evaluateOnNewDocument(prepare);
  await page.goto(base);
  await waitForPicture(page, title());
  return page;
}

const listened = (page) => page.evaluate(() => window.tumblerwerk.gamepadsListened());
const padLine = (page) => page.$eval('#pad', (e) => e.textContent);

describe('listening for game controllers', () => {
  test('stops once a key plays the game (not at a mouse click); a pad plugged in then is neither heard nor read', async () => {
    const context = await browser.createBrowserContext();
    const page = await openIn(context);
    assert.equal(await listened(page), true, 'listens from the start');
    await page.mouse.click(5, 5);  // the focus given with the mouse
    assert.equal(await listened(page), true, 'still after a mouse click');
    await holdKey(page, 'KeyX');
    assert.equal(await listened(page), false, 'not after a key');
    assert.match(await padLine(page), /Always listen for game controllers/, 'the line says how to have it listen');
    await page.evaluate(() => window.testPad.plug(0));
    assert.doesNotMatch(await padLine(page), /stand-in pad/, 'the pad is not heard');
    assert.equal(await page.evaluate(() => window.padReads), 0, 'the pads were never read');
    await context.close();
  });

  test('stops once a touch plays the game on a phone', async () => {
    const context = await browser.createBrowserContext();
    context.base = base;
    const page = await openPhone('', PHONES.portrait, context);
    await waitForPicture(page, title());
    assert.equal(await listened(page), true);
    const at = await centre(page, 'cross');
    await fingersDown(page, [{ ...at, id: 1 }]);
    await fingersUp(page);
    assert.equal(await listened(page), false);
    await context.close();
  });

  test('a pad that came keeps it listening, on this visit and the next, whatever else plays', async () => {
    const context = await browser.createBrowserContext();
    let page = await openIn(context);
    await page.evaluate(() => window.testPad.plug(0));
    assert.match(await padLine(page), /stand-in pad/);
    await padPress(page, 0, 9);  // START
    assert.equal(differingPixels(await waitForPicture(page, scene()), scene()), 0, 'the pad plays');
    await holdKey(page, 'ArrowUp');
    assert.equal(await listened(page), true, 'still listening after a key');
    await page.close();
    page = await openIn(context);  // the next visit: no pad plugged in yet
    await holdKey(page, 'KeyX');
    assert.equal(await listened(page), true, 'remembered');
    await context.close();
  });

  test('listens after keys when the player\'s setting says always', async () => {
    const context = await browser.createBrowserContext();
    const page = await openIn(context, () => localStorage.setItem('tumblerwerk.gamepads', 'on'));
    await holdKey(page, 'KeyX');
    assert.equal(await listened(page), true);
    await page.evaluate(() => window.testPad.plug(1));
    assert.match(await padLine(page), /stand-in pad/, 'a pad plugged in later is heard');
    await context.close();
  });
});
