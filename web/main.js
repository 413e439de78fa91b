// SPDX-License-Identifier: GPL-2.0-or-later
// The page's entry and start-up (index.html loads this module alone). Brings in the
// page's modules, then makes the game's module (tumblerwerk.js, emscripten's ES
// module) with the page's side of its interface (web/bridge.js) and the options the
// page's address asks for (web/options.js); once its runtime is up, tells the key
// table, fetches the asset files (and a headless run's script) into its file system
// and runs its main (platform/host/browser_main.cpp). A file that cannot be fetched is
// missing there, and the game says so as it does on the desktop.
import { GAME_FOLDER, INPUT_FOLDER, TRACE_PATH } from './constants.js';
import { tell } from './events.js';
import { show } from './messages.js';
import { cues, headless, maxFrames, script, speed, trace } from './options.js';
import { pageCalls } from './bridge.js';
import './harness.js';
import './pads.js';
import './touch.js';
import './cues.js';
import './keys_line.js';
import './install.js';
// The About box stops keys short of the game while it is open: its key listeners come
// after the page's own and before the game's, which its main adds.
import './about.js';
import './pace.js';
import './said.js';
import { settingsCalls } from './settings.js';
// A focused control's Enter and Space are its own: this listener stops them after the
// page's listeners and before the game's.
import './control_keys.js';
import makeModule from './tumblerwerk.js';

// The command line, as the desktop's (platform/options.h).
const args = [];
let scriptPath = null;
if (headless) {
  args.push('--headless');
  if (script) {
    const name = decodeURIComponent(script.split('?')[0].split('/').pop() || 'script');
    scriptPath = INPUT_FOLDER + '/' + name;
    args.push('--script', scriptPath);
  }
  if (maxFrames !== null) args.push('--max-frames', maxFrames);
}
if (trace) args.push('--trace', TRACE_PATH);  // a played game's trace, for tests
if (cues) args.push('--cues');
if (speed !== null) args.push('--speed', speed);

async function fetchInto(module, url, path) {
  try {
    const response = await fetch(url);
    if (!response.ok) return false;
    module.FS.writeFile(path, new Uint8Array(await response.arrayBuffer()));
    return true;
  } catch (e) {
    return false;
  }
}

const game = {
  noInitialRun: true,  // main runs once the files are there
  print: (text) => show(text, false),
  printErr: (text) => show(text, true),
  onAbort: (what) => tell('failed', { what }),
};
game.twPage = { ...pageCalls(() => game._tw_turn()), ...settingsCalls };

makeModule(game).then(async () => {
  tell('loaded', { module: game });
  tell('keys', { table: JSON.parse(game.UTF8ToString(game._tw_key_table())) });
  game.FS.mkdir(GAME_FOLDER);
  game.FS.mkdir(INPUT_FOLDER);
  const assets = game.UTF8ToString(game._tw_data_files()).split(':');
  const jobs = assets.map((name) => fetchInto(game, 'assets/' + name, GAME_FOLDER + '/' + name));
  if (scriptPath) jobs.push(fetchInto(game, script, scriptPath));
  await Promise.all(jobs);
  game.callMain(args);
});
