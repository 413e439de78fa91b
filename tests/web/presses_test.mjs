// SPDX-License-Identifier: GPL-2.0-or-later
// Every press counts on the page: taps of 30, 60 and 100 ms on the keyboard, a game
// controller (the stand-in of support.mjs) and the touch pad, at 100, 50 and 25 %, and
// taps made while the player holds the game (then three steps, a whole pass of the
// game's reads), each move the pick: RIGHT and LEFT are read once in the game's pass
// of three reads, the shortest tap must still reach the read that takes it. On an
// emulated phone, so that the touch pad shows; the pick's move is seen as the picture
// changing, and each tap waits until the game is at rest again, with the pick where
// one move puts it.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/presses_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  blanksPast, centre, comesTrue, differingPixels, fingersDown, fingersUp, gamepadStandIn, nativePicture, openPhone,
  pause, PHONES,
  screen, stillPicture, tap, until, useSite, vblanks,
} from './support.mjs';

useSite();

const DPAD = { right: 15, left: 14 };  // the standard layout's D-pad buttons
const KEYS = { right: 'ArrowRight', left: 'ArrowLeft' };

// One tap of `ms` milliseconds on a direction, by `kind`.
async function tapFor(page, kind, direction, ms) {
  if (kind === 'key') {
    await page.keyboard.down(KEYS[direction]);
    await pause(ms);
    await page.keyboard.up(KEYS[direction]);
  } else if (kind === 'pad') {
    // A controller is polled: held `ms`, and until the page has read it once (a page
    // starved by a busy machine reads it late, which no tap's length could make up).
    const reads = await page.evaluate((b) => {
      window.testPad.set(0, b, true);
      return window.padReads;
    }, DPAD[direction]);
    await pause(ms);
    assert.ok(await comesTrue(page, (n) => window.padReads > n, {}, reads), 'the pad was never read' + page.errors());
    await page.evaluate((b) => window.testPad.set(0, b, false), DPAD[direction]);
  } else {
    // A touch anywhere first shows the pad again (a key or a controller hid it).
    if (await page.$eval('#touchpad', (e) => e.hidden)) {
      await fingersDown(page, [{ x: 2, y: 2, id: 2 }]);
      await fingersUp(page);
      assert.ok(await comesTrue(page, () => !document.getElementById('touchpad').hidden), 'the pad shows');
    }
    const at = await centre(page, direction);
    await fingersDown(page, [{ ...at, id: 1 }]);
    await pause(ms);
    await fingersUp(page);
  }
}

// Waits until the picture differs from `before`: the pick moved.
async function moved(page, before) {
  return until(async () => differingPixels(await screen(page), before) > 0, 20000);
}

// The pick at rest at the second pin, come from the first, and back at the first, as
// the desktop shows them: after each tap the page must show the one it asked for (a
// tap taken twice would leave the pick a pin further, or elsewhere on its way).
let atPin;
function restingPictures() {
  atPin ??= {
    right: nativePicture('second', '0 START\n10 -\n20 RIGHT\n23 -\n', 80),
    left: nativePicture('first', '0 START\n10 -\n20 RIGHT\n23 -\n90 LEFT\n93 -\n', 160),
  };
  return atPin;
}

// After a tap: the picture changes, comes to rest, and is the one the tap asks for.
async function movedOnce(page, before, direction, what) {
  assert.ok(await moved(page, before), `${what} did not move the pick` + page.errors());
  const after = await stillPicture(page, 6);
  assert.equal(differingPixels(after, restingPictures()[direction]), 0, `${what}: the pick is not where one move ` +
               `${direction} puts it` + page.errors());
}

async function startPlaying(speed) {
  const page = await openPhone(`index.html?speed=${speed}`, PHONES.landscape, undefined, gamepadStandIn);
  // The module's calls answer once it has loaded: until then they throw.
  const started = () => {
    try {
      return window.tumblerwerk.vblanks() > 2;
    } catch {
      return false;
    }
  };
  assert.ok(await comesTrue(page, started, { timeout: 30000 }), 'the game started' + page.errors());
  await page.evaluate(() => window.testPad.plug(0));
  await tap(page, 'start', 4);
  return page;
}

describe('every press counts', () => {
  for (const speed of [100, 50, 25]) {
    test(`taps of 30, 60 and 100 ms on the keyboard, a controller and the touch pad at ${speed} %`, async () => {
      const page = await startPlaying(speed);
      let direction = 'right';  // the pick starts at the first pin: right, then left and back
      for (const kind of ['touch', 'key', 'pad']) {
        for (const ms of [30, 60, 100]) {
          const before = await stillPicture(page, 6);
          await tapFor(page, kind, direction, ms);
          await movedOnce(page, before, direction, `a ${ms} ms ${kind} tap on ${direction} at ${speed} %`);
          direction = direction === 'right' ? 'left' : 'right';
        }
      }
      await page.close();
    });
  }

  test('a tap while the game is held counts at the three steps that follow', async () => {
    const page = await startPlaying(100);
    let direction = 'right';
    for (const kind of ['key', 'pad', 'touch']) {
      const before = await stillPicture(page, 6);
      await page.keyboard.press('KeyP');
      assert.ok(await comesTrue(page, () => document.getElementById('pace').textContent === 'paused'),
                'held' + page.errors());
      await tapFor(page, kind, direction, 30);
      for (let step = 0; step < 3; step++) {
        const blank = await vblanks(page);
        await page.keyboard.press('Period');
        await blanksPast(page, blank, 1);
      }
      await page.keyboard.press('KeyP');
      await movedOnce(page, before, direction, `a ${kind} tap while held`);
      direction = direction === 'right' ? 'left' : 'right';
    }
    await page.close();
  });
});
