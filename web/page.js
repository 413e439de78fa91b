// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the browser edition: fetches the asset files into the module's file
// system, shows the console's picture on the canvas scaled by whole numbers, plays its
// sound through Web Audio once the player has pressed a key or clicked, full screen,
// saving the picture, the page that follows the end; and, with ?headless, the test
// harness: window.tumblerwerk = {done, trace, exitStatus, screen()}.
// The game's side of the page is platform/host/browser*.cpp.
'use strict';

(function () {
  const WIDTH = 480, HEIGHT = 272, RATE = 44100;
  const ASSETS = [@TW_ASSET_NAMES@];  // filled in by web/CMakeLists.txt
  const params = new URLSearchParams(location.search);
  const headless = params.has('headless');

  // The picture is put on a 480 x 272 canvas of its own, then drawn on the page's
  // canvas, whose pixels are the display's own (device pixels), scaled by a whole
  // number without smoothing: crisp at any device pixel ratio.
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false, willReadFrequently: headless });
  const frame = document.createElement('canvas');
  frame.width = WIDTH;
  frame.height = HEIGHT;
  const frameContext = frame.getContext('2d', { alpha: false });
  const picture = frameContext.createImageData(WIDTH, HEIGHT);
  const placement = { x: 0, y: 0, scale: 1 };  // where the picture lies on the page's canvas
  const stage = document.getElementById('stage');
  const bar = document.getElementById('bar');
  const messages = document.getElementById('messages');
  const soundNote = document.getElementById('sound');
  if (headless) soundNote.hidden = true;  // a headless run makes no sound

  // What the game prints (its own lines, as in a terminal) goes to the console and,
  // for the player, under the picture.
  function show(text, isError) {
    (isError ? console.error : console.log)(text);
    messages.textContent += text + '\n';
    messages.scrollTop = messages.scrollHeight;
  }

  //--------------------------------------------------------------------------------
  // The picture: whole-number scales of 480 x 272 in device pixels, as large as fits.

  // The stage fills the window above the bar (the whole screen in full screen), cut
  // to whole device pixels; the canvas fills the stage.
  function layout() {
    if (window.twTouch && window.twTouch.layout(stage, bar)) return;  // the pad's layouts (touch.js)
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === stage;
    const height = full ? window.innerHeight : window.innerHeight - bar.offsetHeight;
    stage.style.width = Math.floor(window.innerWidth * ratio) / ratio + 'px';
    stage.style.height = Math.max(0, Math.floor(height * ratio)) / ratio + 'px';
  }
  window.addEventListener('resize', layout);
  document.addEventListener('fullscreenchange', layout);
  new ResizeObserver(layout).observe(bar);
  layout();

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

  function paint() {
    const scale = Math.max(1, Math.floor(Math.min(canvas.width / WIDTH, canvas.height / HEIGHT)));
    placement.scale = scale;
    placement.x = Math.floor((canvas.width - WIDTH * scale) / 2);
    placement.y = Math.floor((canvas.height - HEIGHT * scale) / 2);
    context.fillStyle = '#000';
    context.fillRect(0, 0, canvas.width, canvas.height);
    context.imageSmoothingEnabled = false;
    context.drawImage(frame, placement.x, placement.y, WIDTH * scale, HEIGHT * scale);
  }

  function draw(pointer) {
    const bytes = Module.HEAPU8.subarray(pointer, pointer + WIDTH * HEIGHT * 4);
    picture.data.set(bytes);
    frameContext.putImageData(picture, 0, 0);
    paint();
    // When the first picture that is not all black was shown (since navigation began).
    if (!state.firstPictureAt && bytes.some((v, i) => (i & 3) !== 3 && v !== 0)) state.firstPictureAt = performance.now();
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch((e) => show('full screen: ' + e.message, true));
  }

  let snapshots = 0;
  function savePicture(rgba) {
    const copy = document.createElement('canvas');
    copy.width = WIDTH;
    copy.height = HEIGHT;
    copy.getContext('2d').putImageData(new ImageData(rgba, WIDTH, HEIGHT), 0, 0);
    copy.toBlob((blob) => {
      const name = 'tumblerwerk-' + String(++snapshots).padStart(4, '0') + '.png';
      const link = document.createElement('a');
      link.href = URL.createObjectURL(blob);
      link.download = name;
      link.click();
      setTimeout(() => URL.revokeObjectURL(link.href), 10000);
      console.log('snapshot: ' + name);
    }, 'image/png');
  }

  function snapshot(pointer) {
    savePicture(new Uint8ClampedArray(Module.HEAPU8.subarray(pointer, pointer + WIDTH * HEIGHT * 4)));
  }

  // The picture as shown, read back from the page's canvas (one device pixel of each
  // scaled pixel): base64 of 480 x 272 RGBA bytes.
  function screen() {
    if (Module.calledRun) Module._tw_draw_now();
    const { x, y, scale } = placement;
    const shown = context.getImageData(x, y, WIDTH * scale, HEIGHT * scale).data;
    const bytes = new Uint8Array(WIDTH * HEIGHT * 4);
    for (let row = 0; row < HEIGHT; row++)
      for (let col = 0; col < WIDTH; col++)
        bytes.set(shown.subarray(((row * scale) * WIDTH * scale + col * scale) * 4,
                                 ((row * scale) * WIDTH * scale + col * scale) * 4 + 4), (row * WIDTH + col) * 4);
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    return btoa(text);
  }

  //--------------------------------------------------------------------------------
  // Sound: each period of the console's mixed output becomes a buffer played right
  // after the one before. Browsers let a page start sound only after the player has
  // pressed a key or clicked; until then the periods are dropped.

  const sound = { context: null, analyser: null, next: 0, underruns: 0 };
  // Frames held back beyond what the console keeps queued (two periods), against the
  // animation frames' irregular wake-ups.
  const CUSHION = 1024;
  const LEAD = 2048 / RATE;  // how far ahead a fresh start schedules

  function startSound() {
    if (sound.context || headless) return;
    try {
      sound.context = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
    } catch (e) {
      show('audio: no sound device (' + e.message + '), running silent', true);
      soundNote.textContent = 'No sound: ' + e.message;
      return;
    }
    sound.analyser = sound.context.createAnalyser();
    sound.analyser.fftSize = 2048;
    sound.analyser.connect(sound.context.destination);
    sound.context.onstatechange = () => {
      soundNote.hidden = sound.context.state === 'running';
    };
    sound.context.resume().catch(() => {});
    removeEventListener('keydown', startSound, true);
    removeEventListener('pointerdown', startSound, true);
  }
  addEventListener('keydown', startSound, true);
  addEventListener('pointerdown', startSound, true);

  function audio(pointer, count) {
    const ctx = sound.context;
    if (!ctx || ctx.state !== 'running') return;
    const buffer = ctx.createBuffer(2, count, RATE);
    const left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    const samples = Module.HEAP16.subarray(pointer >> 1, (pointer >> 1) + count * 2);
    for (let i = 0; i < count; i++) {
      left[i] = samples[2 * i] / 32768;
      right[i] = samples[2 * i + 1] / 32768;
    }
    const now = ctx.currentTime;
    if (sound.next < now) {  // ran dry (or the first period): start a little ahead
      if (sound.next > 0) sound.underruns++;
      sound.next = now + LEAD;
    }
    const source = ctx.createBufferSource();
    source.buffer = buffer;
    source.connect(sound.analyser);
    source.start(sound.next);
    sound.next += count / RATE;
  }

  // Frames queued and not yet played, less the cushion; -1 while there is no sound.
  function audioQueued() {
    const ctx = sound.context;
    if (!ctx || ctx.state !== 'running') return -1;
    return Math.max(0, Math.round((sound.next - ctx.currentTime) * RATE) - CUSHION);
  }

  // The level of what is heard now (root mean square of the last 2048 samples).
  function audioLevel() {
    if (!sound.analyser || sound.context.state !== 'running') return 0;
    const data = new Float32Array(sound.analyser.fftSize);
    sound.analyser.getFloatTimeDomainData(data);
    let sum = 0;
    for (const v of data) sum += v * v;
    return Math.sqrt(sum / data.length);
  }

  //--------------------------------------------------------------------------------
  // Gamepads and the buttons of the bar.

  addEventListener('gamepadconnected', (e) => {
    document.getElementById('pad').textContent = 'Gamepad: ' + e.gamepad.id + ' (guide button: leave)';
  });
  addEventListener('gamepaddisconnected', () => {
    document.getElementById('pad').textContent = '';
  });
  document.getElementById('fullscreen').addEventListener('click', toggleFullscreen);
  document.getElementById('save').addEventListener('click', () => {
    savePicture(new Uint8ClampedArray(frameContext.getImageData(0, 0, WIDTH, HEIGHT).data));
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  //--------------------------------------------------------------------------------
  // The end.

  const state = { done: false, screen, placement, audioLevel, audioUnderruns: () => sound.underruns };
  window.tumblerwerk = state;

  function ended(status) {
    const fs = Module.FS;
    if (headless || params.has('trace'))
      state.trace = fs.analyzePath('/trace.txt').exists ? fs.readFile('/trace.txt', { encoding: 'utf8' }) : '';
    if (!headless) {
      if (sound.context) sound.context.close().catch(() => {});
      if (document.fullscreenElement) document.exitFullscreen();
      document.body.classList.add('ended');
      document.getElementById('again').focus();
    }
    state.exitStatus = status;
    state.done = true;
  }

  function fail(what) {
    const text = 'The game stopped: ' + what;
    show(text, true);
    state.error = String(what);
    state.done = true;
  }

  //--------------------------------------------------------------------------------
  // Start-up: the asset files (and a headless run's script) are fetched into the
  // module's file system before the game's main runs. A file that cannot be fetched
  // is missing there, and the game says so as it does on the desktop.

  async function fetchInto(url, path) {
    try {
      const response = await fetch(url);
      if (!response.ok) return false;
      Module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
      return true;
    } catch (e) {
      return false;
    }
  }

  const args = [];
  if (headless) {
    args.push('--headless');
    const script = params.get('script');
    if (script) {
      const name = decodeURIComponent(script.split('?')[0].split('/').pop() || 'script');
      args.push('--script', '/input/' + name);
    }
    if (params.has('max-frames')) args.push('--max-frames', params.get('max-frames'));
  }
  if (params.has('trace')) args.push('--trace', '/trace.txt');  // a played game's trace, for tests

  window.Module = {
    arguments: args,
    print: (text) => show(text, false),
    printErr: (text) => show(text, true),
    twPage: { draw, audio, audioQueued, snapshot, toggleFullscreen, ended },
    preRun: [() => {
      const fs = Module.FS;
      Module.addRunDependency('files');
      fs.mkdir('/game');
      fs.mkdir('/input');
      const jobs = ASSETS.map((name) => fetchInto('assets/' + name, '/game/' + name));
      if (headless && params.get('script')) jobs.push(fetchInto(params.get('script'), args[args.indexOf('--script') + 1]));
      Promise.all(jobs).then(() => Module.removeRunDependency('files'));
    }],
    onAbort: fail,
  };
  addEventListener('error', (e) => { if (!state.done) fail(e.message); });
  addEventListener('unhandledrejection', (e) => { if (!state.done) fail(e.reason); });
}());
