// SPDX-License-Identifier: GPL-2.0-or-later
// The page's timings, which the benches read through the test harness
// (bench/page_cost.mjs, bench/web_bench.mjs): when pictures were drawn, the first that
// was not all black, and the time from a key or a touch to the picture that shows it,
// stamped when the event comes, when the console first samples the buttons after it
// (at a blank), and when the page first draws a picture after that, with the blanks
// of both (the game takes blanks of its own to show an effect).
import { on } from './events.js';

// When the last picture was drawn, how many were, and when the first picture that is
// not all black was (since navigation began).
export const pictures = { drawnAt: 0, draws: 0, firstPictureAt: 0 };

// `still`: how long the picture had stood still when the event came.
export const input = { at: 0, still: 0, sampledAt: 0, sampledBlank: 0, drawnAt: 0, drawnBlank: 0 };

function inputEvent(event) {
  if (event.repeat) return;
  input.at = performance.now();
  input.still = input.at - pictures.drawnAt;
  input.sampledAt = input.drawnAt = 0;
}
addEventListener('keydown', inputEvent, true);
addEventListener('pointerdown', inputEvent, true);

// The console sampled buttons that changed, at blank `vblank`.
export function sampled(vblank) {
  if (input.at && !input.sampledAt) {
    input.sampledAt = performance.now();
    input.sampledBlank = vblank;
  }
}

function allBlack(rgba) {
  for (let i = 0; i < rgba.length; i += 4)
    if (rgba[i] !== 0 || rgba[i + 1] !== 0 || rgba[i + 2] !== 0) return false;
  return true;
}

on('picture', ({ vblank, pixels }) => {
  pictures.drawnAt = performance.now();
  pictures.draws++;
  if (input.sampledAt && !input.drawnAt) {
    input.drawnAt = pictures.drawnAt;
    input.drawnBlank = vblank;
  }
  if (!pictures.firstPictureAt && !allBlack(pixels)) pictures.firstPictureAt = pictures.drawnAt;
});
