// SPDX-License-Identifier: GPL-2.0-or-later
// The page's options, read once from its address:
//   ?headless          the test harness's run: the virtual clock as fast as the page can,
//                      no sound, no touch pad (web/harness.js has its results)
//   &script=URL        its controller script; &max-frames=N: it ends after N blanks
//   ?trace             a played game traced (window.tumblerwerk.trace at the end)
//   ?cues              the trace says where each sound effect starts (--cues)
//   ?cushion=N         sound pairs kept beyond the console's queue (bench/page_cost.mjs)
//   ?posted            the sound's periods posted to its worklet even on a page that may
//                      share memory with it (web/sound.js; the benches compare the two)
//   ?speed=N           the game speed in per cent (--speed: 100, 75, 50 or 25)
const params = new URLSearchParams(location.search);

export const headless = params.has('headless');
export const script = params.get('script');  // null: none
export const maxFrames = params.get('max-frames');  // null: none
export const trace = params.has('trace');
export const cues = params.has('cues');
export const speed = params.get('speed');  // null: full speed
export const cushion = params.has('cushion') ? Number(params.get('cushion')) : 0;
export const posted = params.has('posted');
