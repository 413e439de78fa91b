// SPDX-License-Identifier: GPL-2.0-or-later
// A plain static file server for the site on the loopback address, as any static
// host would serve it (no special headers). Used by web.sh, the browser tests and the
// bench.
//   node web/serve.mjs SITE_DIR [PORT]      (PORT 0: any free port; prints the address)
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.png': 'image/png', '.mp3': 'audio/mpeg', '.wav': 'audio/wav',
  '.json': 'application/json', '.script': 'text/plain', '.txt': 'text/plain',
};

// Starts serving root on 127.0.0.1:port; resolves to the server once it listens.
export function serve(root, port = 0) {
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
                                'Content-Length': body.length });
      response.end(request.method === 'HEAD' ? undefined : body);
    } catch {
      response.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found\n');
    }
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

if (import.meta.url === `file://${process.argv[1]}`) {
  const [root, port = '8000'] = process.argv.slice(2);
  if (!root) {
    console.error('usage: node web/serve.mjs SITE_DIR [PORT]');
    process.exit(2);
  }
  serve(root, Number(port)).then((server) => {
    console.log(`Tumblerwerk is served on http://127.0.0.1:${server.address().port}/ (Ctrl+C ends)`);
  }, (error) => {
    console.error(`web/serve: cannot serve on 127.0.0.1:${port}: ${error.message}`);
    process.exit(1);
  });
}
