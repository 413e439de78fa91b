// SPDX-License-Identifier: GPL-2.0-or-later
// The page's About box (web/about.js) in headless Chromium: the version the desktop
// build's --version prints, the licence, each library of web/libs.sh's list with a
// version and a licence, the source's address where there is one (none while the
// build's TW_WEB_URL is a stand-in, as it is until the project is published); while it
// is open the game gets no key (Escape closes the box and does not open the game's
// leave dialog).
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/about_test.mjs
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { base, blanksPast, browser, GAME, ROOT, siteVariant, stillPicture, useSite, vblanks } from './support.mjs';

useSite();

// web/libs.sh's list of Debian source packages, the home of what the page is built with.
function libsShPackages() {
  const line = readFileSync(join(ROOT, 'web/libs.sh'), 'utf8').match(/^packages=\(([^)]*)\)$/m);
  assert.ok(line, 'web/libs.sh has its packages=(...) line');
  return line[1].trim().split(/\s+/);
}

test('the About box names the version, the licence, the libraries and the source', async () => {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(base);
  // The title drawn (the first picture that is not all black; the browser's start and
  // the module's load come first) and standing still across 30 blanks.
  await page.waitForFunction(() => window.tumblerwerk && window.tumblerwerk.firstPictureAt, { timeout: 60000 });
  await stillPicture(page, 30);
  assert.equal(await page.$eval('#about-box', (e) => e.open), false, 'the box is closed at first');

  await page.click('#about');
  const box = await page.$eval('#about-box', (e) => ({
    open: e.open,
    text: e.innerText,
    version: e.querySelector('#about-version').textContent,
    rows: [...e.querySelectorAll('#about-libraries tr')].slice(1).map((r) => [...r.cells].map((c) => c.textContent)),
    source: e.querySelector('#about-source'),
  }));
  assert.equal(box.open, true, 'a click on About opens the box');
  const native = spawnSync(GAME, ['--version'], { encoding: 'utf8' });
  assert.equal(`Tumblerwerk ${box.version}\n`, native.stdout, 'the version is the desktop build\'s');
  assert.match(box.text, /GNU General Public License,\s+version 2 or \(at your option\) any later version/);
  assert.deepEqual(box.rows.map((r) => r[0]), libsShPackages(), 'one row for each library web/libs.sh builds');
  for (const [name, version, licence] of box.rows) {
    assert.match(version, /^[0-9:][0-9A-Za-z.+:~-]*$/, `${name}'s version`);
    assert.match(licence, /^[A-Za-z][A-Za-z0-9.+-]*$/, `${name}'s licence`);
  }
  assert.deepEqual(Object.fromEntries(box.rows.map((r) => [r[0], r[2]])),
                   { zlib: 'Zlib', 'libpng1.6': 'libpng-2.0', libmad: 'GPL-2.0-or-later', libmikmod: 'LGPL-2.0-or-later' });
  assert.equal(box.source, null, 'no link while the address is a stand-in (tumblerwerk.example)');
  assert.doesNotMatch(box.text, /source of the game|\.example/, 'nor a word of it');

  // Escape closes the box and reaches no further: the game's picture stays as it was
  // (its leave dialog would be drawn over it) while 30 blanks pass.
  const before = await page.evaluate(() => window.tumblerwerk.screen());
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#about-box', (e) => e.open), false, 'Escape closes the box');
  await blanksPast(page, await vblanks(page), 30);
  assert.equal(await page.evaluate(() => window.tumblerwerk.screen()), before, 'the game saw no Escape');
  assert.deepEqual(errors, []);
  await page.close();
});

test('the About box links the source where the build names a real address', async () => {
  const address = 'https://source.tumblerwerk.org/';
  // The site as web/about.cmake writes it for a TW_WEB_URL that is no stand-in.
  const site = siteVariant('published', (assets) => {
    const about = join(assets, '..', 'about.js');
    const text = readFileSync(about, 'utf8');
    assert.match(text, /^const SOURCE = '';/m, 'about.js as the build wrote it');
    writeFileSync(about, text.replace(/^const SOURCE = '';/m, `const SOURCE = '${address}';`));
  });
  const page = await browser.newPage();
  await page.goto(site);
  await page.waitForFunction(() => window.tumblerwerk && window.tumblerwerk.firstPictureAt, { timeout: 60000 });
  await page.click('#about');
  const link = await page.$eval('#about-source', (e) => ({ href: e.href, text: e.textContent, line: e.parentElement.textContent }));
  assert.deepEqual([link.href, link.text], [address, address]);
  assert.match(link.line, /^The source of the game/);
  await page.close();
});
