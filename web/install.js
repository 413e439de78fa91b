// SPDX-License-Identifier: GPL-2.0-or-later
// Registers the site's service worker (web/sw.js.in), which keeps the whole site for
// play without the network. A new build it finds waits until this page has all of its
// own files (the game has started: the `started` event) and is then told to take over,
// so the next visit plays the new build. Browsers offer service workers only on secure
// origins (https, or this machine's own address).
import { on } from './events.js';
import { headless } from './options.js';

if ('serviceWorker' in navigator && !headless) {
  const started = new Promise((resolve) => on('started', resolve));
  const takeOver = (worker) => started.then(() => worker.postMessage('take-over'));

  addEventListener('load', () => {
    navigator.serviceWorker.register('sw.js').then((registration) => {
      if (registration.waiting && navigator.serviceWorker.controller) takeOver(registration.waiting);
      registration.addEventListener('updatefound', () => {
        const worker = registration.installing;
        worker.addEventListener('statechange', () => {
          if (worker.state === 'installed' && navigator.serviceWorker.controller) takeOver(worker);
        });
      });
    }, (e) => console.info('offline play: ' + e.message));
  });
}
