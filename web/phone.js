// SPDX-License-Identifier: GPL-2.0-or-later
// The browser edition on a phone: the first tap enters full screen (the whole page,
// so the pad of web/touch.js stays in view) and asks for landscape where the browser
// allows it; a Screen Wake Lock keeps the screen on while the game runs, let go when
// the page is hidden or the game has ended (page.js marks the end on the body).
// window.twPhone = { toggleFullscreen(), wakeLockHeld() }.
'use strict';

(function () {
  if (new URLSearchParams(location.search).has('headless')) return;
  const root = document.documentElement;

  async function enterFullscreen() {
    if (!document.fullscreenElement && root.requestFullscreen) {
      try {
        await root.requestFullscreen({ navigationUI: 'hide' });
      } catch (e) {
        console.info('full screen: ' + e.message);
        return;
      }
    }
    // Only some browsers let a page turn the screen, and only in full screen.
    if (screen.orientation && screen.orientation.lock) screen.orientation.lock('landscape').catch(() => {});
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else enterFullscreen();
  }

  addEventListener('pointerdown', function firstTap(e) {
    if (e.pointerType !== 'touch') return;
    removeEventListener('pointerdown', firstTap, true);
    if (!document.fullscreenElement) enterFullscreen();
  }, true);

  //--------------------------------------------------------------------------------
  // The wake lock: asked for while the game runs and the page shows (the browser lets
  // it go by itself when the page is hidden), let go for good at the end.

  let lock = null, asking = false, running = true;

  async function holdScreen() {
    if (!navigator.wakeLock || lock || asking || !running || document.visibilityState !== 'visible') return;
    asking = true;
    try {
      lock = await navigator.wakeLock.request('screen');
      lock.addEventListener('release', () => { lock = null; });
      if (!running || document.visibilityState !== 'visible') releaseScreen();
    } catch (e) {
      console.info('wake lock: ' + e.message);  // the screen may dim; the game goes on
    } finally {
      asking = false;
    }
  }

  function releaseScreen() {
    if (lock) lock.release().catch(() => {});
    lock = null;
  }

  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') holdScreen();
    else releaseScreen();
  });
  document.addEventListener('DOMContentLoaded', () => {
    new MutationObserver(() => {
      if (!document.body.classList.contains('ended')) return;
      running = false;
      releaseScreen();
    }).observe(document.body, { attributes: true, attributeFilter: ['class'] });
    holdScreen();
  });

  window.twPhone = { toggleFullscreen, wakeLockHeld: () => lock !== null && !lock.released };
}());
