// SPDX-License-Identifier: GPL-2.0-or-later
// The page tests' waits, each on something the page reports, never on a stretch of
// time, so that a slow machine only makes them longer: the console's vertical blanks
// (window.tumblerwerk.vblanks(): a turn of the console, which the page runs on its
// timers, passes the blanks that are due, and reads the keys and pads before it), a
// condition in the page, the picture standing still. The time given to each is a
// deadline only, for a page that never gets there.
import assert from 'node:assert/strict';

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// What a failure message adds of the page's own errors (pages opened by the tests'
// open() know them).
const errorsOf = (page) => (page.errors ? page.errors() : '');

// Whether `check` comes to hold in the page within the deadline (puppeteer's
// waitForFunction: options and arguments as there); the caller asserts it.
export async function comesTrue(page, check, options = {}, ...args) {
  try {
    await page.waitForFunction(check, { timeout: 10000, ...options }, ...args);
    return true;
  } catch (e) {
    if (e.name !== 'TimeoutError') throw e;
    return false;
  }
}

// Two animation frames of the page: what a resize or a new style left for the next
// rendering (a resize observer's call, a canvas refitted) has been done.
export const twoFrames = (page) => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));

// The console's vertical blanks so far.
export const vblanks = (page) => page.evaluate(() => window.tumblerwerk.vblanks());

// Waits until the console has passed `count` blanks since blank `from` (a count read
// before), or the game has ended (no blank passes after that). A turn that passes a
// blank began after `from` was read, so it has read what the page held then.
export async function blanksPast(page, from, count) {
  const passed = await comesTrue(page, (n) => window.tumblerwerk.done || window.tumblerwerk.vblanks() >= n,
                                 { timeout: 60000 }, from + count);
  if (!passed) assert.fail(`the console stands at blank ${await vblanks(page)}, ${from + count} awaited` + errorsOf(page));
}

// The picture once it stands still: the same across `blanks` blanks (each step of the
// game's animations shows a new picture and takes a blank, two when it reads the
// buttons first: game/main.cpp). Returns the picture as window.tumblerwerk.screen()
// reads it, as bytes.
export async function stillPicture(page, blanks = 30) {
  const look = () => page.evaluate(() => [window.tumblerwerk.screen(), window.tumblerwerk.vblanks()]);
  let [picture, blank] = await look();
  for (let i = 0; i < 60; i++) {
    await blanksPast(page, blank, blanks);
    const [now, nowBlank] = await look();
    if (now === picture) return Buffer.from(now, 'base64');
    [picture, blank] = [now, nowBlank];
  }
  assert.fail(`the picture did not stand still for ${blanks} blanks` + errorsOf(page));
}
