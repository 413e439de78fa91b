// SPDX-License-Identifier: GPL-2.0-or-later
// The installed page (web/install.js, the service worker web/sw.js.in): installable,
// playable offline after a first visit, a new build taking over the next visit.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/install_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { cpSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { serve } from '../../web/serve.mjs';
import { base, browser, differingPixels, holdKey, ROOT, scene, SITE, title, useSite, waitForPicture, work } from './support.mjs';

useSite();

describe('the installed page', () => {
  // The site copied and served on a server of its own, in a browser context of its
  // own, so that its service worker and caches are this test's alone; as a plain
  // static host serves it, without the headers of cross-origin isolation.
  let siteDir, siteServer, context;
  const listen = async (port = 0) => {
    siteServer = await serve(siteDir, port, '127.0.0.1', { isolated: false });
    return siteServer.address().port;
  };
  const stop = () => new Promise((done) => {
    siteServer.closeAllConnections();
    siteServer.close(done);
  });
  const cacheNames = (page) => page.evaluate(async () => (await caches.keys()).filter((n) => n.startsWith('tumblerwerk-')));
  const cacheOfWorker = () => readFileSync(join(siteDir, 'sw.js'), 'utf8').match(/'(tumblerwerk-[0-9a-f]+)'/)[1];

  before(async () => {
    siteDir = join(work, 'installed');
    cpSync(SITE, siteDir, { recursive: true });
    context = await browser.createBrowserContext();
    context.base = `http://127.0.0.1:${await listen()}/`;
  });
  after(async () => {
    if (context) await context.close();
    if (siteServer) await stop();
  });

  test('has no installability errors', async () => {
    const page = await browser.newPage();  // a browser context of its own is private: it installs nothing
    await page.goto(base);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    assert.deepEqual(installabilityErrors, []);
    const manifest = await cdp.send('Page.getAppManifest');
    assert.deepEqual(manifest.errors, []);
    await page.close();
  });

  test('plays offline after a first visit, and a new build replaces the old cache', async () => {
    const titlePicture = title(), lockScene = scene();
    let page = await context.newPage();
    await page.goto(context.base);
    await page.waitForFunction(() => navigator.serviceWorker.controller !== null, { timeout: 20000 });
    const first = cacheOfWorker();
    assert.deepEqual(await cacheNames(page), [first]);
    assert.equal(await page.evaluate(() => crossOriginIsolated), false, 'the host sends no isolation headers');

    // No network: the server is gone.
    const port = siteServer.address().port;
    await stop();
    await page.reload();
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'the title offline');
    // The service worker's answers carry them: the page may share memory with its sound.
    assert.equal(await page.evaluate(() => crossOriginIsolated), true, 'isolated by the service worker');
    await holdKey(page, 'Enter');
    assert.equal(differingPixels(await waitForPicture(page, lockScene), lockScene), 0, 'plays offline');

    // A new build: a changed page, the worker written again for the new content.
    writeFileSync(join(siteDir, 'main.js'), readFileSync(join(siteDir, 'main.js'), 'utf8') + '\nwindow.twBuild = 2;\n');
    const rewrite = spawnSync('cmake', [`-DSITE=${siteDir}`, `-DTEMPLATE=${join(ROOT, 'web/sw.js.in')}`,
                                        '-P', join(ROOT, 'web/site_worker.cmake')], { encoding: 'utf8' });
    assert.equal(rewrite.status, 0, rewrite.stderr);
    const second = cacheOfWorker();
    assert.notEqual(second, first, 'a new cache name for new content');
    await listen(port);
    await page.reload();  // finds the new build, which takes over once this page has all its files
    await page.waitForFunction(async (name) => (await caches.keys()).includes(name) &&
                                              !(await caches.keys()).some((n) => n.startsWith('tumblerwerk-') && n !== name),
                               { timeout: 20000, polling: 200 }, second);
    assert.equal(await page.evaluate(() => window.twBuild), undefined, 'this visit keeps the old build');
    await page.reload();
    assert.equal(await page.evaluate(() => window.twBuild), 2, 'the next visit plays the new build');
    assert.equal(differingPixels(await waitForPicture(page, titlePicture), titlePicture), 0, 'the title');
    await page.close();
  });
});
