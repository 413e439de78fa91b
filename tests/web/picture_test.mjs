// SPDX-License-Identifier: GPL-2.0-or-later
// The picture on the page (web/picture.js, in the stage web/layout.js sizes): scaled
// by whole numbers, crisp, in the window and in full screen, and F12's download.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/picture_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdirSync } from 'node:fs';
import { join } from 'node:path';
import {
  blanksPast, comesTrue, decodePng, differingPixels, HEIGHT, open, screen, title, twoFrames, until, useSite, vblanks,
  waitForPicture, WIDTH, work,
} from './support.mjs';

useSite();

describe('the picture', () => {
  test('scales the picture by whole numbers, crisp, in the window and in full screen', async () => {
    const page = await open('');
    const titlePicture = title();
    await waitForPicture(page, titlePicture);
    // The page refitted to a window of `width` x `height` CSS px at `ratio`: the stage
    // fills the window above the bar (the whole screen in full screen), the canvas has
    // a pixel for each device pixel of its box; then two animation frames, for a
    // refit whose resize observation was still due.
    const refitted = async ([width, height, ratio]) => {
      const fits = await comesTrue(page, ([width, height, ratio]) => {
        const stage = document.getElementById('stage').getBoundingClientRect();
        const canvas = document.getElementById('screen'), box = canvas.getBoundingClientRect();
        const room = innerHeight - (document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight);
        return innerWidth === width && innerHeight === height && devicePixelRatio === ratio &&
               Math.abs(stage.width - innerWidth) * ratio < 1 && Math.abs(stage.height - room) * ratio < 1 &&
               Math.abs(canvas.width - box.width * ratio) <= 1.5 && Math.abs(canvas.height - box.height * ratio) <= 1.5;
      }, {}, [width, height, ratio]);
      assert.ok(fits, `the page refits to ${width} x ${height} at ${ratio}`);
      await twoFrames(page);
    };
    // On a screenshot (the display's pixels), each pixel of the picture must cover a
    // square of `scale` x `scale` device pixels of its colour, the largest that fits.
    const check = async (what, room) => {
      const { placement, height } = await page.evaluate(() => ({
        placement: window.tumblerwerk.placement,
        height: Math.floor((innerHeight - (document.fullscreenElement ? 0 : document.getElementById('bar').offsetHeight)) *
                           devicePixelRatio) }));
      const want = await screen(page);
      const shot = decodePng(Buffer.from(await page.screenshot()));
      const roomHeight = room ? room[1] : height, roomWidth = room ? room[0] : shot.width;
      const scale = Math.max(1, Math.floor(Math.min(roomWidth / WIDTH, roomHeight / HEIGHT)));
      assert.equal(placement.scale, scale, `${what}: the scale for ${roomWidth} x ${roomHeight} device pixels`);
      let wrong = 0;
      for (let y = 0; y < HEIGHT * scale; y++)
        for (let x = 0; x < WIDTH * scale; x++) {
          const i = ((placement.y + y) * shot.width + placement.x + x) * 4;
          const j = (Math.floor(y / scale) * WIDTH + Math.floor(x / scale)) * 4;
          if (shot.rgba[i] !== want[j] || shot.rgba[i + 1] !== want[j + 1] || shot.rgba[i + 2] !== want[j + 2]) wrong++;
        }
      assert.equal(wrong, 0, `${what}: device pixels off the scaled picture`);
      assert.equal(differingPixels(want, titlePicture), 0, `${what}: the title`);
    };
    for (const [width, height, ratio] of [[1024, 700, 1], [1600, 1000, 1], [1000, 700, 2], [700, 500, 1.5], [640, 480, 1.25]]) {
      await page.setViewport({ width, height, deviceScaleFactor: ratio });
      await refitted([width, height, ratio]);
      await check(`${width} x ${height} at ${ratio}`);
    }
    await page.setViewport({ width: 1024, height: 700, deviceScaleFactor: 1 });
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement !== null, { timeout: 5000 });
    await refitted([1024, 700, 1]);
    await check('full screen', [1024, 700]);
    await page.keyboard.down('Alt');
    await page.keyboard.press('Enter');
    await page.keyboard.up('Alt');
    await page.waitForFunction(() => document.fullscreenElement === null, { timeout: 5000 });
    // Alt+Enter's Enter is not the game's START: the title stays while the title's
    // reads of ten blanks pass (START would leave it at the first).
    await blanksPast(page, await vblanks(page), 10);
    assert.equal(differingPixels(await screen(page), titlePicture), 0, 'still the title' + page.errors());
    await page.close();
  });

  test('F12 downloads the picture on show as a PNG', async () => {
    const page = await open('');
    const want = title();
    await waitForPicture(page, want);
    const downloads = join(work, 'downloads');
    const cdp = await page.createCDPSession();
    await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.keyboard.press('F12');
    let files = [];
    await until(() => {
      try { files = readdirSync(downloads); } catch { files = []; }
      return files.some((f) => f.endsWith('.png'));
    });
    const png = files.find((f) => /^tumblerwerk-\d{4}\.png$/.test(f));
    assert.ok(png, `a picture was downloaded (${files})` + page.errors());
    const picture = decodePng(join(downloads, png));
    assert.equal(differingPixels(picture.rgba, want), 0, 'the download is the picture on show');
    await page.close();
  });
});
