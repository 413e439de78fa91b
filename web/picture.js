// SPDX-License-Identifier: GPL-2.0-or-later
// The console's picture on the page's canvas: whole-number scales of 480 x 272 in
// device pixels (or any scale, as the player's whole_scale setting says), as large as
// the stage (web/layout.js) allows, crisp at any device pixel ratio; the pictures the game hands (web/bridge.js), read where they lie in the
// module's memory; saving the picture as a PNG (F12, the bar's button); and the
// picture as shown, read back for the test harness.
import { HEIGHT, WIDTH } from './constants.js';
import { on } from './events.js';
import { headless } from './options.js';

// The picture is put on a 480 x 272 canvas of its own, then drawn on the page's
// canvas, whose pixels are the display's own (device pixels), scaled by a whole
// number without smoothing.
const canvas = document.getElementById('screen');
const context = canvas.getContext('2d', { alpha: false, willReadFrequently: headless });
const frame = document.createElement('canvas');
frame.width = WIDTH;
frame.height = HEIGHT;
const frameContext = frame.getContext('2d', { alpha: false });
// Where the picture lies on the page's canvas, in its pixels.
export const placement = { x: 0, y: 0, scale: 1 };

// The canvas keeps one pixel for each device pixel it covers: as the browser counts
// them where it can tell (a canvas at a fraction of a device pixel), else its size
// times the device pixel ratio. Refitted when either changes.
let devicePixels = null;
function fitCanvas() {
  const ratio = window.devicePixelRatio || 1;
  const box = canvas.getBoundingClientRect();
  let width = Math.round(box.width * ratio), height = Math.round(box.height * ratio);
  if (devicePixels && Math.abs(devicePixels[0] - width) <= 1 && Math.abs(devicePixels[1] - height) <= 1)
    [width, height] = devicePixels;
  if (canvas.width !== width || canvas.height !== height) {
    canvas.width = Math.max(1, width);
    canvas.height = Math.max(1, height);
    paint();
  }
}
const observer = new ResizeObserver((entries) => {
  const size = entries[0].devicePixelContentBoxSize;
  if (size) devicePixels = [size[0].inlineSize, size[0].blockSize];
  fitCanvas();
});
try {
  observer.observe(canvas, { box: 'device-pixel-content-box' });
} catch (e) {
  observer.observe(canvas);  // a browser that cannot tell device pixels
}
function watchRatio() {  // a new device pixel ratio (zoom, another screen)
  matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener('change', () => {
    fitCanvas();
    watchRatio();
  }, { once: true });
}
watchRatio();

// Whether the picture is scaled by whole numbers only (the settings panel's
// whole_scale, web/settings.js); else it fills the canvas's width or height.
let wholeScale = true;
on('setting', ({ name, value }) => {
  if (name !== 'whole_scale' || value === wholeScale) return;
  wholeScale = value;
  paint();
});

// Fills the canvas black and places the picture on it (a new size or scale).
function paint() {
  const fit = Math.min(canvas.width / WIDTH, canvas.height / HEIGHT);
  const scale = wholeScale ? Math.max(1, Math.floor(fit)) : fit;
  placement.scale = scale;
  placement.x = Math.floor((canvas.width - WIDTH * scale) / 2);
  placement.y = Math.floor((canvas.height - HEIGHT * scale) / 2);
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);
  context.imageSmoothingEnabled = false;
  context.drawImage(frame, placement.x, placement.y, WIDTH * scale, HEIGHT * scale);
}

// The game's pictures are read where they lie in the module's memory: one ImageData
// over each picture buffer the game hands (the shown picture, the one with the
// dialog over it), made again only if the memory grew (a new buffer).
const views = new Map();
function pictureAt(buffer, pointer) {
  let view = views.get(pointer);
  if (!view || view.data.buffer !== buffer) {
    view = new ImageData(new Uint8ClampedArray(buffer, pointer, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
    views.set(pointer, view);
  }
  return view;
}

// Draws a picture that changed (the game's side hands it only then), at `pointer` in
// the module's memory `buffer`: the 480 x 272 canvas takes it, the page's canvas its
// scaled copy. Returns its RGBA bytes.
export function draw(buffer, pointer) {
  const view = pictureAt(buffer, pointer);
  frameContext.putImageData(view, 0, 0);
  context.drawImage(frame, placement.x, placement.y, WIDTH * placement.scale, HEIGHT * placement.scale);
  return view.data;
}

let screenshots = 0;
function save(rgba) {
  const copy = document.createElement('canvas');
  copy.width = WIDTH;
  copy.height = HEIGHT;
  copy.getContext('2d').putImageData(new ImageData(rgba, WIDTH, HEIGHT), 0, 0);
  copy.toBlob((blob) => {
    const name = 'tumblerwerk-' + String(++screenshots).padStart(4, '0') + '.png';
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
    console.log('screenshot: ' + name);
  }, 'image/png');
}

// F12: the picture at `pointer` in the module's memory `buffer`, saved as a PNG.
export function screenshot(buffer, pointer) {
  save(new Uint8ClampedArray(buffer.slice(pointer, pointer + WIDTH * HEIGHT * 4)));
}

document.getElementById('screenshot').addEventListener('click', () => {
  save(new Uint8ClampedArray(frameContext.getImageData(0, 0, WIDTH, HEIGHT).data));
});

// The picture as shown, read back from the page's canvas (one device pixel of each
// scaled pixel): 480 x 272 RGBA bytes.
export function shown() {
  const { x, y, scale } = placement;
  const width = Math.round(WIDTH * scale);
  const pixels = context.getImageData(x, y, width, Math.round(HEIGHT * scale)).data;
  const bytes = new Uint8Array(WIDTH * HEIGHT * 4);
  for (let row = 0; row < HEIGHT; row++)
    for (let col = 0; col < WIDTH; col++) {
      const at = (Math.floor(row * scale) * width + Math.floor(col * scale)) * 4;
      bytes.set(pixels.subarray(at, at + 4), (row * WIDTH + col) * 4);
    }
  return bytes;
}
