// SPDX-License-Identifier: GPL-2.0-or-later
// The page's cues (web/cues.js): a headless game with ?cues vibrates the phone and
// rumbles each gamepad once for every "cue" line of its trace, with vibration on; with
// it off, nothing; and its trace is the desktop's --cues trace byte for byte.
//   TW_SITE=build/web/site TW_GAME=build/release/tumblerwerk \
//   TW_NODE_MODULES=build/web/node/node_modules node --test tests/web/cues_test.mjs
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { comesTrue, gameCopy, nativeRun, open, ROOT, useSite } from './support.mjs';

useSite();

// Stand-ins put in the page before its scripts: navigator.vibrate and one gamepad that
// rumbles (plugged in as the page has loaded), each counting its calls, and the vibration setting (null: the default).
function standIns(vibration) {
  window.cueCalls = { vibrate: 0, rumble: 0 };
  Object.defineProperty(navigator, 'vibrate', { value: () => { window.cueCalls.vibrate++; return true; } });
  const actuator = { playEffect: (type) => {
    if (type === 'dual-rumble') window.cueCalls.rumble++;
    return Promise.resolve('complete');
  } };
  const pad = { id: 'stand-in pad', index: 0, mapping: 'standard', connected: true, timestamp: 0,
                axes: [0, 0, 0, 0], buttons: Array.from({ length: 17 }, () => ({ pressed: false, value: 0 })),
                vibrationActuator: actuator };
  Object.defineProperty(navigator, 'getGamepads', { value: () => [pad, null, null, null] });
  addEventListener('load', () => {  // plugged in once the page listens
    const event = new Event('gamepadconnected');
    event.gamepad = pad;
    dispatchEvent(event);
  });
  if (vibration === null) localStorage.removeItem('tumblerwerk.vibrate');
  else localStorage.setItem('tumblerwerk.vibrate', vibration);
}

async function cuedRun(vibration) {
  const page = await open('?headless&cues&script=scripts/win.script&max-frames=600', undefined,
                          `(${standIns})(${JSON.stringify(vibration)})`);
  await page.waitForFunction(() => window.tumblerwerk.done, { timeout: 120000, polling: 100 });
  const run = await page.evaluate(() => ({ ...window.tumblerwerk }));
  run.page = page;
  run.cues = run.trace.split('\n').filter((line) => line.startsWith('cue ')).length;
  return run;
}

describe('the page\'s cues', () => {
  test('vibrate and rumble once for each cue of the trace, the desktop\'s', async () => {
    const run = await cuedRun('on');
    assert.equal(run.exitStatus, 0, run.page.errors());
    const native = nativeRun(gameCopy('cues'), ['--script', join(ROOT, 'examples/win.script'), '--max-frames', '600', '--cues']);
    assert.ok(run.trace === native.trace, 'the traces differ');
    assert.equal(run.cues, 8, 'the win\'s lifts that reach the top');
    assert.ok(await comesTrue(run.page, (n) => window.cueCalls.vibrate === n && window.cueCalls.rumble === n, {}, run.cues),
              JSON.stringify(await run.page.evaluate(() => window.cueCalls)));
    await run.page.close();
  });

  test('stay still with vibration off, and by default on a desktop', async () => {
    for (const vibration of ['off', null]) {
      const run = await cuedRun(vibration);
      assert.equal(run.cues, 8, run.page.errors());
      assert.deepEqual(await run.page.evaluate(() => window.cueCalls), { vibrate: 0, rumble: 0 }, String(vibration));
      await run.page.close();
    }
  });
});
