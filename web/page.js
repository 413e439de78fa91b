// SPDX-License-Identifier: GPL-2.0-or-later
// The page around the browser edition: fetches the asset files into the module's file
// system, shows the console's picture on the canvas scaled by whole numbers, plays its
// sound through an AudioWorklet once the player has pressed a key or clicked (suspended
// while the page is hidden), full screen, saving the picture, the page that follows
// the end; and, with ?headless, the test harness: window.tumblerwerk = {done, trace,
// exitStatus, screen()}.
// The game's side of the page is platform/host/browser*.cpp.
'use strict';

(function () {
  const WIDTH = 480, HEIGHT = 272, RATE = 44100;
  const ASSETS = [@TW_ASSET_NAMES@];  // filled in by the build (CMakeLists.txt)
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

  // Fills the canvas black and places the picture on it (a new size or scale).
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

  // The game's pictures are read where they lie in the module's memory: one ImageData
  // over each picture buffer the game hands (the shown picture, the one with the
  // dialog over it), made again only if the memory grew (a new buffer).
  const views = new Map();
  function pictureAt(pointer) {
    let view = views.get(pointer);
    if (!view || view.data.buffer !== Module.HEAPU8.buffer) {
      view = new ImageData(new Uint8ClampedArray(Module.HEAPU8.buffer, pointer, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
      views.set(pointer, view);
    }
    return view;
  }

  // Draws a picture that changed (the game's side calls it only then): the 480 x 272
  // canvas takes it, the page's canvas its scaled copy.
  function draw(pointer) {
    const view = pictureAt(pointer);
    frameContext.putImageData(view, 0, 0);
    context.drawImage(frame, placement.x, placement.y, WIDTH * placement.scale, HEIGHT * placement.scale);
    state.drawnAt = performance.now();
    state.draws++;
    if (window.twTouch) window.twTouch.pictureChanged();  // the leave dialog's answers
    if (input.sampledAt && !input.drawnAt) {
      input.drawnAt = state.drawnAt;
      input.drawnBlank = Module._tw_vblanks();
    }
    // When the first picture that is not all black was shown (since navigation began).
    if (!state.firstPictureAt && !allBlack(view.data)) state.firstPictureAt = state.drawnAt;
  }

  function allBlack(rgba) {
    for (let i = 0; i < rgba.length; i += 4)
      if (rgba[i] !== 0 || rgba[i + 1] !== 0 || rgba[i + 2] !== 0) return false;
    return true;
  }

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch((e) => show('full screen: ' + e.message, true));
  }

  let screenshots = 0;
  function saveScreenshot(rgba) {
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

  function screenshot(pointer) {
    saveScreenshot(new Uint8ClampedArray(Module.HEAPU8.subarray(pointer, pointer + WIDTH * HEIGHT * 4)));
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
  // Sound: the console's mixed periods go to one AudioWorklet node
  // (web/audio_worklet.js), which plays them one after another from a ring. Each
  // period travels in a buffer of a small pool that the worklet hands back once it
  // has copied it: nothing is made per period. Browsers let a page start sound only
  // after the player has pressed a key or clicked; until then the periods are
  // dropped. While the page is hidden the context is suspended (the console holds
  // then, platform/host/browser.cpp), and resumed when it shows again.

  const sound = {
    context: null, node: null, analyser: null,
    pool: [],          // period buffers back from the worklet, ready to fill
    sent: 0,           // pairs posted to the worklet
    startFrame: -1,    // the context frame at which the worklet last (re)started playing,
    startPlayed: 0,    // and how many pairs it had played then
    underruns: 0, dropped: 0,
    wanted: false,     // the player turned the sound on (kept while the page is hidden)
    // Measurements for bench/page_cost.mjs (window.tumblerwerk.audioStats()).
    periods: 0, queuedSum: 0, queuedMin: Infinity, queuedMax: 0,
  };
  // Pairs the worklet holds beyond what the console keeps queued (the back-end's
  // audioQueueTarget after each new one): the console's pacing sees this much less
  // than is there. None: a longer queue did not spare the underruns that a starved
  // page meets, and costs latency (bench/README.md); ?cushion=N tries another.
  const CUSHION = params.has('cushion') ? Number(params.get('cushion')) : 0;
  const POOL = 8;  // period buffers made at the start (about four are in flight)
  // The worklet starts playing once it holds a period and a half: the console's first
  // two periods (its pacing keeps about that much queued), not the first alone, which
  // would run dry if the second came a little late.
  const PRIME = 1536;

  let soundAsked = false;
  async function startSound() {
    if (soundAsked || headless) return;  // once, though every press before it ran asked
    soundAsked = true;
    removeEventListener('keydown', startSoundSoon, true);
    removeEventListener('pointerdown', startSoundSoon, true);
    let context, step = 'no sound device';
    try {
      context = new AudioContext({ sampleRate: RATE, latencyHint: 'interactive' });
      sound.context = context;
      context.onstatechange = () => {
        soundNote.hidden = context.state === 'running' || document.hidden;
      };
      step = 'the sound player (audio_worklet.js) did not load';  // a device, but no player
      await context.audioWorklet.addModule('audio_worklet.js');
    } catch (e) {
      show('audio: ' + step + ' (' + e.message + '), running silent', true);
      soundNote.textContent = 'No sound: ' + e.message;
      if (context) context.close().catch(() => {});
      sound.context = null;
      return;
    }
    const node = new AudioWorkletNode(context, 'tumblerwerk-periods',
                                      { numberOfInputs: 0, outputChannelCount: [2],
                                        processorOptions: { prime: PRIME } });
    node.port.onmessage = (event) => {
      const data = event.data;
      if (data instanceof Int16Array) {
        sound.pool.push(data);
      } else {  // the worklet (re)started playing
        sound.startFrame = data.frame;
        sound.startPlayed = data.played;
        sound.underruns = data.underruns;
        sound.dropped = data.dropped;
      }
    };
    node.connect(context.destination);
    for (let i = 0; i < POOL; i++) sound.pool.push(new Int16Array(2 * 1024));
    sound.node = node;
    sound.wanted = true;
    if (!document.hidden) context.resume().catch(() => {});
  }
  // A task after the press that allows it: making the AudioContext can hold the page a
  // good part of a second, and the press itself (the pad's key, the game's START)
  // should reach the game first. The browser's leave to start sound lasts seconds.
  function startSoundSoon() {
    setTimeout(startSound, 0);
  }
  addEventListener('keydown', startSoundSoon, true);
  addEventListener('pointerdown', startSoundSoon, true);

  // Hidden: the sound stops where it stands (what is queued plays on after).
  document.addEventListener('visibilitychange', () => {
    const context = sound.context;
    if (!context || !sound.wanted || context.state === 'closed') return;
    if (document.hidden) context.suspend().catch(() => {});
    else context.resume().catch(() => {});
  });

  // Pairs posted and not yet played, as the context's clock tells since the worklet
  // last started playing.
  function queuedPairs() {
    if (sound.startFrame < 0) return sound.sent;  // not started yet
    const played = sound.startPlayed + Math.max(0, sound.context.currentTime * RATE - sound.startFrame);
    return Math.max(0, Math.min(sound.sent - sound.startPlayed, Math.round(sound.sent - played)));
  }

  function audio(pointer, count) {
    const node = sound.node;
    if (!node || sound.context.state !== 'running') return;
    const before = queuedPairs();
    sound.periods++;
    sound.queuedSum += before;
    if (before < sound.queuedMin) sound.queuedMin = before;
    if (before > sound.queuedMax) sound.queuedMax = before;
    let period = sound.pool.pop();
    if (!period || period.length !== 2 * count) period = new Int16Array(2 * count);  // the pool ran out
    const heap = Module.HEAP16, from = pointer >> 1;
    for (let i = 0; i < 2 * count; i++) period[i] = heap[from + i];
    node.port.postMessage(period, [period.buffer]);
    sound.sent += count;
  }

  // Pairs queued and not yet played, less the cushion; -1 while there is no sound.
  function audioQueued() {
    if (!sound.node || sound.context.state !== 'running') return -1;
    return Math.max(0, queuedPairs() - CUSHION);
  }

  // The level of what is heard now (root mean square of the last 2048 samples); the
  // analyser is put in on the first call (the tests'), not for every player.
  function audioLevel() {
    if (!sound.node || sound.context.state !== 'running') return 0;
    if (!sound.analyser) {
      sound.analyser = sound.context.createAnalyser();
      sound.analyser.fftSize = 2048;
      sound.node.connect(sound.analyser);
    }
    const data = new Float32Array(sound.analyser.fftSize);
    sound.analyser.getFloatTimeDomainData(data);
    let sum = 0;
    for (const v of data) sum += v * v;
    return Math.sqrt(sum / data.length);
  }

  // The figures of the sound path (bench/page_cost.mjs): the queue ahead of each
  // period as it was handed over, in pairs; the context's latencies, in seconds.
  function audioStats() {
    const context = sound.context;
    return {
      state: context ? context.state : 'none', periods: sound.periods, underruns: sound.underruns,
      dropped: sound.dropped, queuedMean: sound.periods ? sound.queuedSum / sound.periods : 0,
      queuedMin: sound.periods ? sound.queuedMin : 0, queuedMax: sound.queuedMax,
      baseLatency: context ? context.baseLatency : 0, outputLatency: context ? context.outputLatency || 0 : 0,
      cushion: CUSHION,
    };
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
  document.getElementById('screenshot').addEventListener('click', () => {
    saveScreenshot(new Uint8ClampedArray(frameContext.getImageData(0, 0, WIDTH, HEIGHT).data));
  });
  document.getElementById('again').addEventListener('click', () => location.reload());

  //--------------------------------------------------------------------------------
  // The time from a key or a touch to the picture that shows it: stamped when the
  // event comes, when the console first samples the buttons after it (at a blank), and
  // when the page first draws a picture after that, with the blanks of both (the game
  // takes blanks of its own to show an effect: bench/page_cost.mjs reads them).

  // `still`: how long the picture had stood still when the event came.
  const input = { at: 0, still: 0, sampledAt: 0, sampledBlank: 0, drawnAt: 0, drawnBlank: 0 };
  function inputEvent(event) {
    if (event.repeat) return;
    input.at = performance.now();
    input.still = input.at - state.drawnAt;
    input.sampledAt = input.drawnAt = 0;
  }
  addEventListener('keydown', inputEvent, true);
  addEventListener('pointerdown', inputEvent, true);

  function sampled(vblank) {
    if (input.at && !input.sampledAt) {
      input.sampledAt = performance.now();
      input.sampledBlank = vblank;
    }
  }

  //--------------------------------------------------------------------------------
  // The console's turns on the wall clock: one timer at a time, at the time the game's
  // side plans (platform/host/browser_main.cpp); the function is made once, so that a
  // turn makes no garbage.

  let turnTimer = 0;
  function turn() {
    turnTimer = 0;
    Module._tw_turn();
  }
  function planTurn(ms) {
    if (turnTimer) clearTimeout(turnTimer);
    turnTimer = setTimeout(turn, ms);
  }

  //--------------------------------------------------------------------------------
  // The end.

  const state = { done: false, drawnAt: 0, draws: 0, input, screen, placement, audioLevel, audioStats,
                  audioUnderruns: () => sound.underruns, vblanks: () => Module._tw_vblanks(),
                  clock: () => Module._tw_clock() };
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
    twPage: { draw, audio, audioQueued, sampled, planTurn, screenshot, toggleFullscreen, ended },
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
