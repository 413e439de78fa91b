// SPDX-License-Identifier: GPL-2.0-or-later
// Registers the site's service worker (web/sw.js.in), which keeps the whole site for
// play without the network. A new build it finds waits until this page has all of its
// own files (the game has started: page.js's Module has run) and is then told to take
// over, so the next visit plays the new build. Browsers offer service workers only on
// secure origins (https, or this machine's own address).
'use strict';

(function () {
  if (!('serviceWorker' in navigator) || new URLSearchParams(location.search).has('headless')) return;

  const started = new Promise((resolve) => {
    const look = setInterval(() => {
      if (!window.Module || !Module.calledRun) return;
      clearInterval(look);
      resolve();
    }, 250);
  });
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
}());
