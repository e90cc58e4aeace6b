import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import zlib from 'node:zlib';
import { PlayFiles } from '../src/play';
import { tempDir } from './helpers';
import { until } from './play-browser.helpers';

interface Answer {
  status: number;
  headers: http.IncomingHttpHeaders;
  body: Buffer;
}

/** A raw request: the path goes out exactly as written (no "../" folding by a URL parser). */
function request(
  port: number,
  rawPath: string,
  headers: http.OutgoingHttpHeaders = {},
  method = 'GET',
) {
  return new Promise<Answer>((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, path: rawPath, method, headers }, (res) => {
      const parts: Buffer[] = [];
      res.on('data', (d) => parts.push(d));
      res.on('end', () =>
        resolve({ status: res.statusCode!, headers: res.headers, body: Buffer.concat(parts) }),
      );
    });
    req.on('error', reject);
    req.end();
  });
}

async function serve(dir: string) {
  const play = new PlayFiles(dir);
  const server = http.createServer((req, res) => {
    if (!play.handle(req, res, new URL(req.url ?? '/', 'http://localhost'))) {
      res.writeHead(418);
      res.end();
    }
  });
  await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
  return { server, port: (server.address() as AddressInfo).port };
}

describe('the browser build at /play/', () => {
  let root: string;
  let port: number;
  let server: http.Server;
  const wasm = Buffer.alloc(5000, 7);

  before(async () => {
    // A build folder as scripts/web leaves it: the page in site/, a secret beside it.
    root = tempDir('web');
    fs.mkdirSync(path.join(root, 'site', 'sub'), { recursive: true });
    fs.writeFileSync(path.join(root, 'site', 'index.html'), '<!doctype html><title>t</title>');
    fs.writeFileSync(path.join(root, 'site', 'preview.html'), '<!doctype html><title>p</title>');
    fs.writeFileSync(path.join(root, 'site', 'towerhero.wasm'), wasm);
    fs.writeFileSync(path.join(root, 'site', 'sub', 'x.js'), 'x');
    fs.writeFileSync(path.join(root, 'site', '.hidden.js'), 'h');
    fs.writeFileSync(path.join(root, 'site', 'notes.txt'), 'n');
    fs.writeFileSync(path.join(root, 'secret.js'), 'secret');
    ({ server, port } = await serve(root));
  });
  after(() => server.close());

  it('serves the page and the game with their types, compressed when asked, and 304 on a known ETag', async () => {
    const page = await request(port, '/play/');
    assert.equal(page.status, 200);
    assert.match(String(page.headers['content-type']), /^text\/html/);
    assert.match(String(page.headers['content-security-policy']), /'wasm-unsafe-eval'/);
    assert.equal((await request(port, '/play')).headers.location, '/play/');

    const plain = await request(port, '/play/towerhero.wasm');
    assert.equal(plain.headers['content-type'], 'application/wasm');
    assert.equal(plain.headers['content-encoding'], undefined);
    assert.deepEqual(plain.body, wasm);
    const packed = await request(port, '/play/towerhero.wasm', { 'Accept-Encoding': 'gzip, br' });
    assert.equal(packed.headers['content-encoding'], 'gzip');
    assert.ok(packed.body.length < wasm.length);
    assert.deepEqual(zlib.gunzipSync(packed.body), wasm);
    // Brotli, the smaller, once its copy is made in the background; gzip meanwhile; and only
    // what the client takes.
    const br = await until('the Brotli copy', async () => {
      const a = await request(port, '/play/towerhero.wasm', { 'Accept-Encoding': 'gzip, br' });
      return a.headers['content-encoding'] === 'br' ? a : null;
    });
    assert.deepEqual(zlib.brotliDecompressSync(br.body), wasm);
    for (const [accept, coding] of [
      ['gzip', 'gzip'],
      ['br;q=0, gzip', 'gzip'],
      ['BR', 'br'],
      ['identity', undefined],
      ['gzip;q=0', undefined],
    ]) {
      const a = await request(port, '/play/towerhero.wasm', { 'Accept-Encoding': accept! });
      assert.equal(a.headers['content-encoding'], coding, accept);
      assert.equal(a.headers.vary, 'Accept-Encoding');
    }

    const again = await request(port, '/play/towerhero.wasm', {
      'If-None-Match': String(plain.headers.etag),
    });
    assert.equal(again.status, 304);
    assert.equal(again.body.length, 0);
    // A new build of a file is served, not the copy read before.
    const t = new Date(Date.now() + 5000);
    fs.writeFileSync(path.join(root, 'site', 'towerhero.wasm'), 'new');
    fs.utimesSync(path.join(root, 'site', 'towerhero.wasm'), t, t);
    assert.equal((await request(port, '/play/towerhero.wasm')).body.toString(), 'new');
  });

  it('makes the first client of a large file wait for its gzip copy rather than send it as it is', async () => {
    // Past the size gzipped on the spot, as the game's code is; a first visit on a phone's link
    // would otherwise fetch four times the bytes.
    const big = Buffer.from('tower hero '.repeat(60000));
    fs.writeFileSync(path.join(root, 'site', 'big.js'), big);
    const [first, second] = await Promise.all(
      [0, 1].map(() => request(port, '/play/big.js', { 'Accept-Encoding': 'gzip, br' })),
    );
    for (const a of [first, second]) {
      assert.equal(a.headers['content-encoding'], 'gzip');
      assert.deepEqual(zlib.gunzipSync(a.body), big);
    }
    const head = await request(port, '/play/big.js', { 'Accept-Encoding': 'br' }, 'HEAD');
    assert.equal(head.status, 200);
    assert.equal(head.body.length, 0);
    assert.equal((await request(port, '/play/big.js')).body.length, big.length);
  });

  it('lets only a page of this origin frame the preview, and nobody the game', async () => {
    for (const [p, ancestors] of [
      ['/play/', "'none'"],
      ['/play/index.html', "'none'"],
      ['/play/towerhero.wasm', "'none'"],
      ['/play/missing.html', "'none'"],
      ['/play/preview.html', "'self'"],
    ]) {
      const policy = String((await request(port, p)).headers['content-security-policy']);
      assert.match(policy, new RegExp(`frame-ancestors ${ancestors};`), p);
    }
  });

  it('serves only the build folder own files of known types, by exact name', async () => {
    for (const p of [
      '/play/../secret.js',
      '/play/%2e%2e/secret.js',
      '/play/..%2fsecret.js',
      '/play/sub/x.js',
      '/play/.hidden.js',
      '/play/notes.txt',
      '/play/missing.js',
    ]) {
      // 404 from /play/, or (once "../" is folded away) not a /play/ path at all.
      const a = await request(port, p);
      assert.ok(a.status === 404 || a.status === 418, `${p}: ${a.status}`);
      assert.ok(!a.body.toString().includes('secret'), p);
    }
    assert.equal((await request(port, '/play/', {}, 'POST')).status, 405);
    assert.equal((await request(port, '/elsewhere')).status, 418);
  });

  it('says how to build when there is no build', async () => {
    const empty = await serve(tempDir('web-empty'));
    try {
      const a = await request(empty.port, '/play/');
      assert.equal(a.status, 503);
      assert.match(a.body.toString(), /scripts\/web/);
    } finally {
      empty.server.close();
    }
  });
});
