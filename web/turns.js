// SPDX-License-Identifier: GPL-2.0-or-later
// The console's turns on the wall clock: one timer at a time, at the time the game's
// side plans (platform/host/browser_main.cpp: the console's next event); a new plan
// replaces the one before. The functions are made once, so that a turn makes no
// garbage. The turns are counted (the tests' waits on a held console).
//
// While a finger is on the screen the browser holds its timers back: after a touch
// starts, Chromium runs no timer task until it knows whether the touch scrolls (about
// a tenth of a second), so a tap on the touch pad that short passed with no turn, no
// blank, and reached the game at one blank at most. Animation frames and posted
// messages still come meanwhile: so while a finger is down, a turn due is also taken
// at the next animation frame, and a turn wanted at once comes by a posted message.

let count = 0;
export const turnsTaken = () => count;

// The fingers on the screen now.
const fingers = new Set();
addEventListener('pointerdown', (e) => {
  if (e.pointerType === 'touch') fingers.add(e.pointerId);
}, true);
for (const type of ['pointerup', 'pointercancel']) {
  addEventListener(type, (e) => fingers.delete(e.pointerId), true);
}
addEventListener('blur', () => fingers.clear());  // a lift the page may never hear of

// A planner of turns: plan(ms) has `turn` called in `ms` milliseconds, rounded up to
// the whole milliseconds a browser's timer counts in: a timer rounded down would fire
// before the console's event is due, and the turn that finds nothing to do would plan
// another for the fraction left (about 30 turns a second in vain).
export function turnPlanner(turn) {
  let timer = 0;
  let due = 0;             // when the planned turn is due (performance.now())
  let framed = false;      // an animation frame is asked for
  let plans = 0;           // plans made: a posted message takes only the latest
  const now = new MessageChannel();
  const fire = () => {
    if (!timer) return;    // taken already, by the timer or a frame
    clearTimeout(timer);
    timer = 0;
    count++;
    turn();
  };
  const frame = () => {
    framed = false;
    if (!timer) return;
    if (performance.now() >= due) fire();
    else if (fingers.size) watch();
  };
  const watch = () => {
    if (framed) return;
    framed = true;
    requestAnimationFrame(frame);
  };
  now.port1.onmessage = (e) => {
    if (e.data === plans) fire();
  };
  return (ms) => {
    if (timer) clearTimeout(timer);
    const wait = Math.ceil(ms);
    plans++;
    due = performance.now() + wait;
    timer = setTimeout(fire, wait);
    if (!fingers.size) return;
    if (wait <= 0) now.port2.postMessage(plans);
    else watch();
  };
}
