// SPDX-License-Identifier: GPL-2.0-or-later
// A plain static file server for the site, on the loopback address unless told
// another one. Used by web.sh, the browser tests and the bench. It sends the two
// headers that isolate the site from other origins (ISOLATION), with which the page
// may share memory with its sound's worklet (web/sound.js); served as a plain static
// host serves it (`isolated: false`), the page takes its other path.
//   node web/serve.mjs SITE_DIR [PORT [ADDRESS]]   (PORT 0: any free port; prints the address;
//                                                  ADDRESS 0.0.0.0: every network of the machine)
import { createServer } from 'node:http';
import { networkInterfaces } from 'node:os';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.png': 'image/png', '.mp3': 'audio/mpeg', '.wav': 'audio/wav',
  '.json': 'application/json', '.css': 'text/css', '.script': 'text/plain', '.txt': 'text/plain',
};

// Cross-origin isolation: the page's window opens no other origin's pages in its
// group, and loads only what its own origin serves or allows (the service worker,
// web/sw.js.in, adds the same to what it answers from its cache).
export const ISOLATION = {
  'Cross-Origin-Opener-Policy': 'same-origin',
  'Cross-Origin-Embedder-Policy': 'require-corp',
};

// Starts serving root on address:port; resolves to the server once it listens.
// `isolated`: send ISOLATION with every file.
export function serve(root, port = 0, address = '127.0.0.1', { isolated = true } = {}) {
  const base = resolve(root);
  const server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url, 'http://x').pathname);
    let file = normalize(join(base, path));
    if (file !== base && !file.startsWith(base + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
      const body = await readFile(file);
      response.writeHead(200, { 'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                                'Content-Length': body.length, ...(isolated ? ISOLATION : {}) });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, address, () => done(server));
  });
}

// The addresses a browser can open the site at: the one listened on, or for all of
// the machine's networks each of its IPv4 addresses.
function addresses(address) {
  if (address !== '0.0.0.0' && address !== '::') return [address.includes(':') ? `[${address}]` : address];
  const all = Object.values(networkInterfaces()).flat().filter((i) => i && i.family === 'IPv4');
  return all.map((i) => i.address);
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, port = '8000', address = '127.0.0.1'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node web/serve.mjs SITE_DIR [PORT [ADDRESS]]');
    process.exit(2);
  }
  serve(root, Number(port), address).then((server) => {
    const urls = addresses(address).map((host) => `http://${host}:${server.address().port}/`);
    console.log(`Tumblerwerk is served on ${urls.join(' ')} (Ctrl+C ends)`);
  }, (error) => {
    console.error(`web/serve: cannot serve on ${address}:${port}: ${error.message}`);
    process.exit(1);
  });
}
