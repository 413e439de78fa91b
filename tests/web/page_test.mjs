// SPDX-License-Identifier: GPL-2.0-or-later
// The page in headless Chromium against the desktop build, played as the window is:
// the title pixel for pixel, a key press leaving it, keys held or pressed between two
// blanks, the page's controls taking their own Enter and Space, the leave dialog and the
// page after it, a gamepad, the page held while hidden; and the page's one global. A failing check prints the page's own console
// errors.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/page_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  base, blanksPast, browser, comesTrue, differingPixels, gamepadStandIn, holdKey, open, padPress, pause, scene, screen,
  tabTo, title, useSite, vblanks, waitForPicture,
} from './support.mjs';

useSite();

describe('the page', () => {
  test('shows the title pixel for pixel as the desktop build does, and a key press leaves it', async () => {
    const page = await open('');
    const want = title();
    const got = await waitForPicture(page, want);
    assert.equal(differingPixels(got, want), 0, 'pixels of the title that differ' + page.errors());
    assert.equal(await page.$eval('#sound', (e) => !e.hidden), true, 'the page says how to turn the sound on');

    await holdKey(page, 'Enter');
    const lockScene = scene();
    const after = await waitForPicture(page, lockScene);
    assert.equal(differingPixels(after, lockScene), 0, 'pixels of the lock scene that differ' + page.errors());
    assert.deepEqual(page.log.err, []);
    await page.close();
  });

  test('takes a press that came and went between two blanks', async () => {
    const page = await open('');
    await waitForPicture(page, title());
    await blanksPast(page, await vblanks(page), 10);  // the title reads the buttons every blank
    // Down and up in one task: no turn of the console comes between them, as when the
    // page's thread was busy while the key went up.
    await page.evaluate(() => {
      for (const type of ['keydown', 'keyup'])
        dispatchEvent(new KeyboardEvent(type, { code: 'Enter', key: 'Enter', bubbles: true, cancelable: true }));
    });
    const lockScene = scene();
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title' + page.errors());
    await page.close();
  });

  // The bar's controls that open a box, reached by Tab; Enter is also START, Space no key
  // of the game's.
  const BAR_CONTROLS = [{ id: 'settings', box: 'settings-panel' }, { id: 'about', box: 'about-box' }];
  test('Enter and Space on a focused control of the bar press it, and the game sees neither', async () => {
    const page = await open('');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    const boxOpen = (box, want) => comesTrue(page, (box, want) => document.getElementById(box).open === want, {}, box, want);
    for (const { id, box } of BAR_CONTROLS) {
      for (const key of ['Enter', 'Space']) {
        await tabTo(page, id);
        await page.keyboard.press(key);
        assert.ok(await boxOpen(box, true), `${key} on ${id} opened its box` + page.errors());
        await page.keyboard.press('Escape');
        assert.ok(await boxOpen(box, false), `Escape closed ${box}`);
        assert.ok(await comesTrue(page, (id) => document.activeElement.id === id, {}, id), `the focus back on ${id}`);
        await blanksPast(page, await vblanks(page), 10);  // the title reads the buttons every blank
        assert.equal(differingPixels(await screen(page), titlePicture), 0, `${key} on ${id}: the title still shows`);
      }
    }
    assert.match(await page.$eval('#screen', (e) => e.getAttribute('aria-label')), /title/, 'the canvas says so');
    // The mouse leaves the keys with the game: a click on the picture takes the focus off
    // the bar, and a click on a button does not give it the focus.
    await page.click('#screen');
    await page.click('#settings');
    assert.ok(await boxOpen('settings-panel', true), 'the click opened the panel');
    await page.keyboard.press('Escape');
    assert.ok(await boxOpen('settings-panel', false));
    // (The focus goes back as the panel's close event comes, a task after it closed.)
    assert.ok(await comesTrue(page, () => document.activeElement === document.body), 'the focus on the page');
    await holdKey(page, 'Enter');
    const lockScene = scene();
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'Enter is START again' + page.errors());
    await page.close();
  });

  // A key held as the page gets the keyboard (its press went to another window, the
  // terminal the page was opened from), in both orders: let go after the browser began
  // repeating it to the page, and before (the page sees only its release).
  for (const repeats of [12, 0]) {
    test(`a key down before the page had the keyboard is the game's only once pressed again (${repeats} repeats)`, async () => {
      const page = await open('');
      const want = title();
      await waitForPicture(page, want);
      const cdp = await page.target().createCDPSession();
      const enter = { code: 'Enter', key: 'Enter', windowsVirtualKeyCode: 13, nativeVirtualKeyCode: 13 };
      for (let i = 0; i < repeats; i++) {
        await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', autoRepeat: true, ...enter });
        await pause(50);
      }
      assert.equal(differingPixels(await screen(page), want), 0, 'the title stays while the old Enter repeats' + page.errors());
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', ...enter });
      await holdKey(page, 'Enter');
      const lockScene = scene();
      const after = await waitForPicture(page, lockScene);
      assert.equal(differingPixels(after, lockScene), 0, 'pressed again, it is the game\'s' + page.errors());
      await page.close();
    });
  }

  test('leaves through the leave dialog to a page that offers to play again', async () => {
    const page = await open('');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    await holdKey(page, 'Escape');
    const dialog = await screen(page);
    assert.ok(differingPixels(dialog, titlePicture) > 1000, 'the dialog is drawn over the title');
    await holdKey(page, 'Escape');  // back to the game
    assert.equal(differingPixels(await waitForPicture(page, titlePicture, 3000), titlePicture), 0);
    await holdKey(page, 'Escape');
    await holdKey(page, 'Enter');  // quit
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0);
    assert.equal(await page.$eval('#again', (e) => e.offsetParent !== null), true, 'the play-again button shows');
    await Promise.all([page.waitForNavigation(), page.click('#again')]);
    await waitForPicture(page, titlePicture);
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'a new game starts' + page.errors());
    await page.close();
  });

  test('takes a gamepad plugged in while it runs: START, the guide button and the dialog', async () => {
    const page = await browser.newPage();
    await page.setViewport({ width: 1024, height: 700 });
    await page.evaluateOnNewDocument(gamepadStandIn);
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(base);
    const titlePicture = title(), lockScene = scene();
    await waitForPicture(page, titlePicture);
    await page.evaluate(() => window.testPad.plug(0));
    assert.match(await page.$eval('#pad', (e) => e.textContent), /stand-in pad/);
    await page.evaluate(() => window.testPad.unplug(0));
    await page.evaluate(() => window.testPad.plug(2));  // another slot, later
    await padPress(page, 2, 9);  // START
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title');
    await padPress(page, 2, 16);  // the guide button: the leave dialog
    assert.ok(differingPixels(await screen(page), lockScene) > 1000, 'the dialog is open');
    await padPress(page, 2, 1);  // B: back
    assert.equal(differingPixels(await waitForPicture(page, lockScene, 3000), lockScene), 0, 'the dialog closed');
    await padPress(page, 2, 16);
    await padPress(page, 2, 0);  // A: quit
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0);
    assert.deepEqual(errors, []);
    await page.close();
  });

  // The page played, and a headless run (whose bursts go by emscripten's main loop).
  for (const path of ['', '?headless&max-frames=600']) {
    test(`has no global but window.tumblerwerk, the test harness's handle (${path || 'played'})`, async () => {
      const page = await open(path);
      await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 60000 });
      await blanksPast(page, await vblanks(page), 30);
      // A page of the same site without a script, asked the same way (puppeteer's waits
      // put functions of their own in a page).
      const blank = await browser.newPage();
      await blank.goto(base + 'manifest.json');
      await blank.waitForFunction(() => true);
      const names = (p) => p.evaluate(() => Object.getOwnPropertyNames(window));
      const builtIn = new Set(await names(blank));
      assert.deepEqual((await names(page)).filter((name) => !builtIn.has(name)), ['tumblerwerk'], page.errors());
      await blank.close();
      await page.close();
    });
  }
});

describe('the page in the background', () => {
  // Hides the game's tab behind a new one; returns that one.
  // A hidden page has no animation frames, by which puppeteer polls unless told
  // otherwise: every wait on a hidden page polls by time.
  const whileHidden = (timeout) => ({ timeout, polling: 100 });

  async function hide(page) {
    const front = await browser.newPage();
    await front.bringToFront();
    await page.waitForFunction(() => document.hidden, whileHidden(5000));
    return front;
  }

  async function soundOn(page) {
    await holdKey(page, 'KeyX');  // CIRCLE: the title stays
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 10000 });
  }

  test('holds while hidden: the clock stands, no blank passes, the sound is suspended; all go on when shown', async () => {
    const page = await open('');
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 60000 });
    await soundOn(page);
    const blanks = () => page.evaluate(() => window.tumblerwerk.vblanks());
    const shown = await blanks();
    await page.waitForFunction((n) => window.tumblerwerk.vblanks() > n + 10, { timeout: 5000 }, shown);
    const front = await hide(page);
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'suspended', whileHidden(5000));
    const hidden = await blanks(), clock = await page.evaluate(() => window.tumblerwerk.clock());
    await new Promise((r) => setTimeout(r, 1500));
    assert.equal(await blanks(), hidden, 'blanks passed while the page was hidden' + page.errors());
    assert.equal(await page.evaluate(() => window.tumblerwerk.clock()), clock, 'the console\'s clock moved while hidden');
    assert.equal(await page.evaluate(() => window.tumblerwerk.audioStats().state), 'suspended');
    await page.bringToFront();
    await page.waitForFunction(() => window.tumblerwerk.audioStats().state === 'running', { timeout: 5000 });
    await page.waitForFunction((n) => window.tumblerwerk.vblanks() > n + 10, { timeout: 5000 }, hidden);
    await front.close();
    await page.close();
  });

  test('a leave taken while hidden ends the held game', async () => {
    const page = await open('');
    await page.waitForFunction(() => window.tumblerwerk.firstPictureAt, { timeout: 60000 });
    const front = await hide(page);
    // The keys come to the hidden page as the browser would hand them: Esc, then Enter.
    await page.evaluate(() => {
      for (const code of ['Escape', 'Enter'])
        for (const type of ['keydown', 'keyup']) dispatchEvent(new KeyboardEvent(type, { code, key: code }));
    });
    await page.waitForFunction(() => window.tumblerwerk.done, whileHidden(20000)).catch(async () => {
      const now = await page.evaluate(() => [window.tumblerwerk.vblanks(), window.tumblerwerk.clock()]);
      assert.fail(`the game did not end (blank ${now[0]}, clock ${now[1]} s)` + page.errors());
    });
    assert.equal(await page.evaluate(() => document.hidden), true, 'ended while still hidden');
    assert.equal(await page.evaluate(() => window.tumblerwerk.exitStatus), 0, page.errors());
    await front.close();
    await page.close();
  });
});
