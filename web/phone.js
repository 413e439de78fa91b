// SPDX-License-Identifier: GPL-2.0-or-later
// The browser edition on a phone: the first tap enters full screen (the whole page,
// so the pad of web/touch.js stays in view) and asks for landscape where the browser
// allows it; a Screen Wake Lock keeps the screen on while the game runs, let go when
// the page is hidden or the game has ended.
import { on } from './events.js';
import { headless } from './options.js';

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

// The pad's full-screen button.
export function toggleFullscreen() {
  if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
  else enterFullscreen();
}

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

// Whether the screen is held awake now (the test harness's).
export const wakeLockHeld = () => lock !== null && !lock.released;

if (!headless) {
  addEventListener('pointerdown', function firstTap(e) {
    if (e.pointerType !== 'touch') return;
    removeEventListener('pointerdown', firstTap, true);
    if (!document.fullscreenElement) enterFullscreen();
  }, true);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible') holdScreen();
    else releaseScreen();
  });
  on('ended', () => {
    running = false;
    releaseScreen();
  });
  holdScreen();
}
