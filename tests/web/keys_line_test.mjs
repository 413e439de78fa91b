// SPDX-License-Identifier: GPL-2.0-or-later
// The keys line under the picture (web/keys_line.js): made from the key table as it
// says, and naming the keys as the player's keyboard layout labels them.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/keys_line_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { base, open, useSite } from './support.mjs';

useSite();

describe('the keys line', () => {
  test('writes the key table\'s line: an item\'s keys joined by "/", a key with a code as a kbd, items by " · "', async () => {
    const page = await open('');
    const table = {
      line: [{ keys: [{ code: '', label: 'Arrows' }], text: 'D-pad' },
             { keys: [{ code: 'KeyZ', label: 'Z' }, { code: 'Space', label: 'Space' }], text: 'cross' },
             { keys: [{ code: '', label: 'F11' }, { code: '', label: 'Alt+Enter' }], text: 'full screen' }],
      pad: [],
    };
    const html = await page.evaluate(async (table) => {
      const { writeLine } = await import(new URL('keys_line.js', location.href).href);
      const line = document.createElement('span');
      writeLine(line, table);
      return line.innerHTML;
    }, table);
    assert.equal(html, 'Arrows: D-pad \u00b7 <kbd data-code="KeyZ">Z</kbd>/<kbd data-code="Space">Space</kbd>: cross \u00b7 ' +
                       'F11/Alt+Enter: full screen');
    await page.close();
  });

  test('names the keys of the player\'s layout in the keys line', async () => {
    // A German layout: the key in Z's place is labelled Y.
    const page = await open('', base, () => {
      const layout = new Map([['KeyZ', 'y'], ['KeyX', 'x'], ['KeyA', 'a'], ['KeyS', 's']]);
      Object.defineProperty(navigator, 'keyboard', { value: { getLayoutMap: async () => layout } });
    });
    await page.waitForFunction(() => document.querySelector('[data-code="KeyZ"]')?.textContent === 'Y', { timeout: 5000 });
    assert.match(await page.$eval('#bar .keys', (e) => e.textContent.replace(/\s+/g, ' ')), /Y: cross · X: circle · A: square · S: triangle/);
    await page.close();
  });
});
