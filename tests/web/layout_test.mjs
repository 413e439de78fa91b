// SPDX-License-Identifier: GPL-2.0-or-later
// Where the picture and the touch pad go on a phone (web/layout.js): portrait,
// landscape, with the pace buttons and without, a landscape whose margins are narrow
// for the pad, a notch.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/layout_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import {
  browser, comesTrue, differingPixels, openPhone, overlap, PHONES, pictureBox, screen, title, twoFrames, useSite,
  waitForPicture, work,
} from './support.mjs';

useSite();

describe('the layout on a phone', () => {
  // Each layout: the picture whole, at the largest whole-number scale its room allows,
  // every button at least `least` CSS px (44 or more where the margins allow, never
  // under 24), inside the screen and its safe area, none over another nor over the
  // picture.
  const layouts = [
    { name: 'portrait', phone: PHONES.portrait, least: 48 },
    { name: 'portrait with the pace buttons', phone: PHONES.portrait, paceButtons: true, least: 48 },
    { name: 'landscape', phone: PHONES.landscape, least: 44 },
    { name: 'landscape with the pace buttons', phone: PHONES.landscape, paceButtons: true, least: 44 },
    { name: 'small landscape with the pace buttons', phone: PHONES['small landscape'], paceButtons: true, least: 24 },
    { name: 'landscape with a notch', phone: PHONES.landscape, paceButtons: true, least: 24,
      insets: { top: 0, left: 44, right: 44, bottom: 21 } },
  ];
  for (const c of layouts) {
    test(`lays out the picture and the pad: ${c.name}`, async () => {
      const paceButtons = (on) => localStorage.setItem('tumblerwerk.paceButtons', on ? 'on' : 'off');
      const page = await openPhone('', c.phone, browser, `(${paceButtons})(${Boolean(c.paceButtons)})`);
      if (c.insets) await page.cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: c.insets });
      const want = title();
      await waitForPicture(page, want);
      // Laid out with the pad, for the safe area as it is now: the stage at its top and
      // in the middle of its sides, the canvas with a pixel for each device pixel of its box; then two
      // animation frames, for a refit whose resize observation was still due.
      const inset = c.insets || { top: 0, right: 0, bottom: 0, left: 0 };
      const laidOut = await comesTrue(page, (inset) => {
        const ratio = devicePixelRatio, safe = getComputedStyle(document.getElementById('safe-area'));
        const stage = document.getElementById('stage').getBoundingClientRect();
        const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
        return !document.getElementById('touchpad').hidden &&
               ['top', 'right', 'bottom', 'left'].every((side) => parseFloat(safe['padding-' + side]) === inset[side]) &&
               Math.abs((stage.x - inset.left) - (innerWidth - inset.right - stage.right)) * ratio < 2 &&
               Math.abs(stage.y - inset.top) * ratio < 1 &&
               Math.abs(canvas.width - box.width * ratio) <= 1.5 && Math.abs(canvas.height - box.height * ratio) <= 1.5;
      }, {}, inset);
      assert.ok(laidOut, 'the page laid out for the pad and the safe area' + page.errors());
      await twoFrames(page);
      const got = await page.evaluate(() => {
        const buttons = [...document.querySelectorAll('#touchpad button')].filter((b) => b.offsetParent !== null)
          .map((b) => {
            const r = b.getBoundingClientRect();
            return { name: b.dataset.name, x: r.x, y: r.y, width: r.width, height: r.height,
                     touchAction: getComputedStyle(b).touchAction };
          });
        return { ratio: devicePixelRatio, scale: window.tumblerwerk.placement.scale, buttons,
                 safe: ['top', 'right', 'bottom', 'left'].map((side) =>
                   parseFloat(getComputedStyle(document.getElementById('safe-area'))['padding-' + side])),
                 bar: document.getElementById('bar').offsetHeight, width: innerWidth, height: innerHeight };
      });
      got.picture = await pictureBox(page);
      const shot = Buffer.from(await page.screenshot());
      writeFileSync(join(process.env.TW_SCREENSHOTS || work, `touch-${c.name.replace(/ /g, '-')}.png`), shot);
      const [top, right, bottom, left] = got.safe;
      if (c.insets) assert.deepEqual(got.safe, [c.insets.top, c.insets.right, c.insets.bottom, c.insets.left]);
      const room = { x: left, y: top, width: got.width - left - right, height: got.height - top - Math.max(bottom, got.bar) };
      const inside = (r, box) => r.x >= box.x - 0.5 && r.y >= box.y - 0.5 &&
                                 r.x + r.width <= box.x + box.width + 0.5 && r.y + r.height <= box.y + box.height + 0.5;

      assert.equal(differingPixels(await screen(page), want), 0, 'the title, whole' + page.errors());
      assert.ok(inside(got.picture, room), `the picture ${JSON.stringify(got.picture)} inside ${JSON.stringify(room)}`);
      const next = got.scale + 1;
      assert.ok(next * 480 > room.width * got.ratio + 1 || (c.phone.isLandscape && next * 272 > room.height * got.ratio + 1),
                `scale ${got.scale} is the largest that fits`);
      assert.ok(got.buttons.length >= (c.paceButtons ? 19 : 17), `the pad's buttons (${got.buttons.length})`);
      for (const b of got.buttons) {
        assert.ok(b.width >= c.least && b.height >= c.least, `${b.name} is ${b.width} x ${b.height}, under ${c.least}`);
        assert.equal(b.touchAction, 'none', `${b.name}: no panning or zoom from a press`);
        assert.ok(inside(b, room), `${b.name} inside the safe area`);
        for (const other of got.buttons)
          if (other !== b) assert.ok(!overlap(b, other), `${b.name} over ${other.name}`);
        assert.ok(!overlap(b, got.picture), `${b.name} ${JSON.stringify(b)} over the picture ${JSON.stringify(got.picture)}`);
        if (!c.phone.isLandscape) assert.ok(b.y >= got.picture.y + got.picture.height, `${b.name} below the picture`);
      }
      await page.close();
    });
  }
});
