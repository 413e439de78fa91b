// SPDX-License-Identifier: GPL-2.0-or-later
// The console's turns on the wall clock: one timer at a time, at the time the game's
// side plans (platform/host/browser_main.cpp: the console's next event); a new plan
// replaces the one before. The functions are made once, so that a turn makes no
// garbage. The turns are counted (the tests' waits on a held console).

let count = 0;
export const turnsTaken = () => count;

// A planner of turns: plan(ms) has `turn` called in `ms` milliseconds, rounded up to
// the whole milliseconds a browser's timer counts in: a timer rounded down would fire
// before the console's event is due, and the turn that finds nothing to do would plan
// another for the fraction left (about 30 turns a second in vain).
export function turnPlanner(turn) {
  let timer = 0;
  const fire = () => {
    timer = 0;
    count++;
    turn();
  };
  return (ms) => {
    if (timer) clearTimeout(timer);
    timer = setTimeout(fire, Math.ceil(ms));
  };
}
