// SPDX-License-Identifier: GPL-2.0-or-later
// The touch pad (web/touch.js) on an emulated phone: its buttons from the key table, a
// game played by touch (taps, two fingers, a slide, the leave dialog), the pad hidden
// by other ways of playing and back on a touch, the dialog's answers however it was
// opened, the vibration, the game held shown on the pad and beside the picture.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/touch_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  base, browser, centre, comesTrue, differingPixels, fingersDown, fingersMove, fingersUp, gamepadStandIn, holdKey,
  openPhone, overlap, padPress, PHONES, pictureBox, READ_BLANKS, scene, screen, settle, stillPicture, tap, title,
  useSite, waitForPicture,
} from './support.mjs';

useSite();

// The buttons of each ctrl line of a trace, in order.
function ctrlSamples(trace) {
  return trace.split('\n').filter((l) => l.startsWith('ctrl ')).map((l) => parseInt(l.split(' ')[2], 16));
}

const BUTTON = { START: 0x0008, UP: 0x0010, RIGHT: 0x0020, LEFT: 0x0080, CROSS: 0x4000 };

describe('the touch pad', () => {
  // Each button: its keys, its label and the name it is read out by, from the key
  // table; a diagonal holds the keys of its two directions.
  const buttons = [
    { name: 'up', codes: 'ArrowUp', label: '\u25b2', text: 'Up' },
    { name: 'up-left', codes: 'ArrowUp ArrowLeft', label: '', text: 'Up-left' },
    { name: 'down-right', codes: 'ArrowDown ArrowRight', label: '', text: 'Down-right' },
    { name: 'cross', codes: 'KeyZ', label: '\u2715', text: 'Cross' },
    { name: 'triangle', codes: 'KeyS', label: '\u25b3', text: 'Triangle' },
    { name: 'select', codes: 'Backspace', label: 'SELECT', text: 'Select' },
    { name: 'leave', codes: 'Escape', label: 'Leave', text: 'Leave' },
    { name: 'back', codes: 'Escape', label: 'Back', text: 'Back' },
  ];
  test('has the key table\'s buttons', async () => {
    const page = await openPhone('', PHONES.landscape);
    await waitForPicture(page, title());
    const got = await page.$$eval('#touchpad button', (all) => Object.fromEntries(all.map((b) =>
      [b.dataset.name, { name: b.dataset.name, codes: b.dataset.codes, label: b.textContent,
                         text: b.getAttribute('aria-label') }])));
    for (const b of buttons) assert.deepEqual(got[b.name], b);
    await page.close();
  });

  test('plays by touch: taps, two fingers, a slide, the leave dialog and playing again', async () => {
    const page = await openPhone('?trace', PHONES.landscape);
    const titlePicture = title(), lockScene = scene();
    await waitForPicture(page, titlePicture);
    assert.equal(await page.$eval('#touchpad', (e) => !e.hidden), true, 'a phone starts with the pad' + page.errors());

    await tap(page, 'start');
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'START left the title' + page.errors());
    for (const name of ['right', 'up', 'cross']) await tap(page, name, READ_BLANKS);

    // One thumb holds UP while the other taps CROSS.
    const up = await centre(page, 'up'), cross = await centre(page, 'cross'), left = await centre(page, 'left');
    await fingersDown(page, [{ ...up, id: 1 }]);
    await settle(page, ['up']);
    await fingersDown(page, [{ ...up, id: 1 }, { ...cross, id: 2 }]);
    await settle(page, ['up', 'cross'], READ_BLANKS);
    await fingersUp(page, [{ ...cross, id: 2 }]);
    await settle(page, ['up']);
    await fingersUp(page);
    await settle(page, [], READ_BLANKS);

    // A finger on LEFT slides up onto UP-LEFT, then across onto UP.
    await fingersDown(page, [{ ...left, id: 3 }]);
    await settle(page, ['left'], READ_BLANKS);
    for (let step = 1; step <= 4; step++)
      await fingersMove(page, [{ x: left.x, y: left.y + (up.y - left.y) * step / 4, id: 3 }]);
    await settle(page, ['up-left']);
    for (let step = 1; step <= 4; step++)
      await fingersMove(page, [{ x: left.x + (up.x - left.x) * step / 4, y: up.y, id: 3 }]);
    await settle(page, ['up'], READ_BLANKS);
    await fingersUp(page);
    await settle(page, [], READ_BLANKS);

    // The leave button opens the dialog; its Back closes it, its Quit ends the game.
    // The lifted pins back at rest: the same picture across 30 blanks.
    const atRest = await stillPicture(page);
    await tap(page, 'leave');
    assert.ok(differingPixels(await screen(page), atRest) > 1000, 'the dialog is drawn over the scene');
    assert.equal(await page.$eval('#touchpad .dialog', (e) => !e.hidden), true, 'the dialog answers by touch');
    await tap(page, 'back');
    assert.equal(differingPixels(await waitForPicture(page, atRest, 3000), atRest), 0, 'Back closed the dialog');
    assert.equal(await page.$eval('#touchpad .dialog', (e) => e.hidden), true, 'and its buttons');
    await tap(page, 'leave');
    await tap(page, 'quit');
    await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 10000 });
    const { exitStatus, trace } = await page.evaluate(() => ({ ...window.tumblerwerk }));
    assert.equal(exitStatus, 0);

    const samples = ctrlSamples(trace);
    // The buttons as they changed, for the messages.
    const changes = samples.filter((b, i) => i === 0 || b !== samples[i - 1]);
    const seen = ' (ctrl changes: ' + changes.map((b) => b.toString(16)).join(' ') + ')';
    assert.ok(samples.length > 100, 'a played game traced' + page.errors());
    for (const name of ['START', 'RIGHT', 'UP', 'CROSS'])
      assert.ok(samples.some((b) => b === BUTTON[name]), `${name} alone in a ctrl line` + seen);
    assert.ok(samples.includes(BUTTON.UP | BUTTON.CROSS), 'UP and CROSS held in one sample' + seen);
    // The slide: LEFT's samples run into UP-LEFT's or UP's (the game may not read while
    // the finger is on UP-LEFT), with no sample of nothing between.
    const moved = changes.some((b, i) => b === BUTTON.LEFT &&
                                         [BUTTON.UP | BUTTON.LEFT, BUTTON.UP].includes(changes[i + 1]));
    assert.ok(moved, 'the press moved from LEFT to UP without a release' + seen);

    // The page after the end: play again by touch.
    const again = await page.$eval('#again', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x + r.width / 2, y: r.y + r.height / 2, width: r.width, height: r.height };
    });
    assert.ok(again.width >= 48 && again.height >= 48, `the play-again button is ${again.width} x ${again.height}`);
    await Promise.all([page.waitForNavigation(), (async () => {
      await fingersDown(page, [{ x: again.x, y: again.y, id: 1 }]);
      await fingersUp(page);
    })()]);
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'a new game' + page.errors());
    await page.close();
  });

  // Each case: how the player turns from the pad to another way of playing.
  const otherInputs = [
    { name: 'a key', use: (page) => holdKey(page, 'KeyX') },
    { name: 'a gamepad', use: async (page) => {
      await page.evaluate(() => window.testPad.plug(0));
      await page.evaluate(() => window.testPad.set(0, 1, true));
      await page.waitForFunction(() => document.getElementById('touchpad').hidden, { timeout: 10000 });
      await page.evaluate(() => window.testPad.set(0, 1, false));
    } },
  ];
  for (const c of otherInputs) {
    test(`hides the pad when ${c.name} is used and shows it again on a touch`, async () => {
      const page = await openPhone('', PHONES.portrait, browser, gamepadStandIn);
      await waitForPicture(page, title());
      const shown = () => page.$eval('#touchpad', (e) => !e.hidden);
      assert.equal(await shown(), true, 'the pad at the start');
      await c.use(page);
      assert.equal(await shown(), false, `no pad after ${c.name}`);
      assert.equal(await page.$eval('#bar .keys', (e) => e.offsetParent !== null), true, 'the keys line is back');
      await fingersDown(page, [{ x: 200, y: 700, id: 1 }]);
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad after a touch');
      await page.close();
    });
  }

  // The dialog's answers by touch, however the dialog was opened.
  const openers = [
    { what: 'the keyboard', open: (page) => holdKey(page, 'Escape') },
    { what: 'a gamepad', prepare: gamepadStandIn, open: async (page) => {
      await page.evaluate(() => window.testPad.plug(0));
      await padPress(page, 0, 16);  // the guide button: the leave dialog
    } },
  ];
  for (const c of openers) {
    test(`answers a leave dialog ${c.what} opened by touch, once the pad is back`, async () => {
      const page = await openPhone('', PHONES.landscape, browser, c.prepare);
      const titlePicture = title();
      await waitForPicture(page, titlePicture);
      await c.open(page);
      assert.ok(differingPixels(await screen(page), titlePicture) > 1000, 'the dialog is open');
      await fingersDown(page, [{ x: 420, y: 200, id: 1 }]);  // on the picture: the pad comes back
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.querySelector('#touchpad .dialog').hidden), 'with the dialog\'s answers');
      await tap(page, 'back');
      assert.equal(differingPixels(await waitForPicture(page, titlePicture, 3000), titlePicture), 0, 'Back closed it');
      assert.equal(await page.$eval('#touchpad .dialog', (e) => e.hidden), true, 'and its answers are gone');
      await page.close();
    });
  }

  test('vibrates briefly on a press unless switched off, and keeps the choice', async () => {
    const page = await openPhone('', PHONES.landscape);
    await page.evaluateOnNewDocument(() => {
      window.vibrations = [];
      navigator.vibrate = (ms) => { window.vibrations.push(ms); return true; };
    });
    await page.reload();
    await waitForPicture(page, title());
    const vibrations = () => page.evaluate(() => window.vibrations.length);
    await tap(page, 'cross');
    assert.equal(await vibrations(), 1, 'a press vibrates');
    await tap(page, 'vibrate');
    await tap(page, 'cross');
    assert.equal(await vibrations(), 1, 'switched off, presses are still');
    await page.reload();
    await waitForPicture(page, title());
    assert.equal(await page.$eval('#touchpad .vibrate', (e) => e.getAttribute('aria-pressed')), 'false', 'the choice kept');
    await tap(page, 'cross');
    assert.equal(await vibrations(), 0, 'still off after a reload');
    await tap(page, 'vibrate');
    await page.close();
  });

  // The ways to hold the game and go on with the pad in sight: its pause button, and the
  // keyboard's P (which hides the pad; a touch on the picture brings it back).
  const holds = [
    { name: 'the pause button', toggle: (page) => tap(page, 'pause', 0) },  // held, no blank passes
    { name: 'P', toggle: async (page) => {
      await holdKey(page, 'KeyP');
      const picture = await pictureBox(page);
      await fingersDown(page, [{ x: picture.x + picture.width / 2, y: picture.y + picture.height / 2, id: 1 }]);
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad back');
    } },
  ];
  for (const [where, phone] of [['portrait', PHONES.portrait], ['landscape', PHONES.landscape]]) {
    for (const way of holds) {
      test(`shows the game held by ${way.name} (${where}): the pause button lit and pressed, "paused" beside the picture`, async () => {
        const page = await openPhone('', phone, browser, () => localStorage.setItem('tumblerwerk.paceButtons', 'on'));
        await waitForPicture(page, title());
        const look = async () => ({
          pressed: await page.$eval('#touchpad .pause', (e) => e.getAttribute('aria-pressed')),
          button: Buffer.from(await (await page.$('#touchpad .pause')).screenshot()),
          mark: await page.$eval('#pace', (e) => {
            const r = e.getBoundingClientRect();
            return { text: e.textContent, shown: e.checkVisibility(), x: r.x, y: r.y, width: r.width, height: r.height };
          }),
        });
        const running = await look();
        assert.equal(running.pressed, 'false', 'the pause button not pressed at first');
        assert.equal(running.mark.shown, false, 'no mark while the game runs');

        await way.toggle(page);
        assert.ok(await comesTrue(page, () => document.querySelector('#touchpad .pause').getAttribute('aria-pressed') === 'true'),
                  'the pause button pressed' + page.errors());
        const held = await look();
        assert.ok(!held.button.equals(running.button), 'the pause button looks held');
        assert.equal(held.mark.text, 'paused');
        assert.ok(held.mark.shown && held.mark.width > 0, 'the mark shows');
        const inView = held.mark.x >= 0 && held.mark.y >= 0 && held.mark.x + held.mark.width <= phone.width &&
                       held.mark.y + held.mark.height <= phone.height;
        assert.ok(inView, `the mark ${JSON.stringify(held.mark)} on the screen`);
        const picture = await pictureBox(page);
        assert.ok(!overlap(held.mark, picture), `the mark ${JSON.stringify(held.mark)} off the picture ${JSON.stringify(picture)}`);
        const buttons = await page.$$eval('#touchpad button', (all) => all.filter((b) => b.offsetParent !== null)
          .map((b) => { const r = b.getBoundingClientRect(); return { name: b.dataset.name, x: r.x, y: r.y, width: r.width, height: r.height }; }));
        for (const b of buttons) assert.ok(!overlap(held.mark, b), `the mark off ${b.name}`);

        await way.toggle(page);
        assert.ok(await comesTrue(page, () => document.querySelector('#touchpad .pause').getAttribute('aria-pressed') === 'false'),
                  'going on: the button let go' + page.errors());
        const again = await look();
        assert.ok(again.button.equals(running.button), 'the pause button as it was');
        assert.equal(again.mark.shown, false, 'the mark gone');
        await page.close();
      });
    }
  }
});
