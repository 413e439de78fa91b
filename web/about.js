// SPDX-License-Identifier: GPL-2.0-or-later
// The page's About box: the version, the licence, the libraries built into the page
// with their versions and licences, and where the source is. web/about.cmake fills in
// the version (CMake's project()), the libraries (from the list web/libs.sh writes of
// what it built) and the source's address (TW_WEB_URL; empty while that is a stand-in,
// and the box then names none). web/main.js imports it after
// the other modules and before the module starts (see the keys below).
const VERSION = '@PROJECT_VERSION@';
const SOURCE = '@TW_WEB_SOURCE@';  // '': none
const LIBRARIES = [@TW_WEB_LIBRARY_LIST@];  // {name, version, licence}

const box = document.createElement('dialog');
box.id = 'about-box';
box.innerHTML = `
  <h2>Tumblerwerk <span id="about-version"></span></h2>
  <p>A lock-picking game. Free software under the GNU General Public License,
    version 2 or (at your option) any later version, with no warranty.</p>
  <p>Built into this page from Debian's source packages:</p>
  <table id="about-libraries"><tr><th>library</th><th>version</th><th>licence</th></tr></table>
  <p id="about-source-line">The source of the game, and how these libraries are built from Debian's sources:
    <a id="about-source" target="_blank" rel="noopener"></a></p>
  <form method="dialog"><button id="about-close">Close</button></form>`;
box.querySelector('#about-version').textContent = VERSION;
const table = box.querySelector('#about-libraries');
for (const library of LIBRARIES) {
  const row = table.insertRow();
  for (const text of [library.name, library.version, library.licence]) row.insertCell().textContent = text;
}
if (SOURCE) {
  const source = box.querySelector('#about-source');
  source.href = SOURCE;
  source.textContent = SOURCE;
} else {
  box.querySelector('#about-source-line').remove();
}
document.body.appendChild(box);

const style = document.createElement('style');
style.textContent = `
  #about-box { background: #181818; color: #ddd; border: 1px solid #555; max-width: 36em; }
  #about-box::backdrop { background: rgba(0, 0, 0, 0.6); }
  #about-box h2 { margin-top: 0; font-size: 18px; }
  #about-box table { border-collapse: collapse; }
  #about-box th, #about-box td { text-align: left; padding: 1px 12px 1px 0; }
  #about-box a { color: #9cf; }
  #about-box form { margin-top: 12px; }`;
document.head.appendChild(style);

const open = document.createElement('button');
open.id = 'about';
open.textContent = 'About';
open.title = 'Version, licence and source';
const bar = document.getElementById('bar');
bar.insertBefore(open, document.getElementById('messages'));
open.addEventListener('click', () => { box.showModal(); open.blur(); });

// While the box is open its keys are its own: none reaches the game (Escape would
// open the game's leave dialog), and Escape closes the box. This listener comes
// before the game's, which it adds on the window when it starts.
for (const type of ['keydown', 'keyup']) {
  addEventListener(type, (e) => {
    if (!box.open) return;
    e.stopImmediatePropagation();
    if (type === 'keydown' && e.key === 'Escape') { e.preventDefault(); box.close(); }
  }, true);
}
