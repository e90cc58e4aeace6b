import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { StaticFiles } from '../src/console/static';
import { PlayFiles } from '../src/play';
import { tempDir } from './helpers';

interface Answer {
  status: number;
  headers: http.IncomingHttpHeaders;
  body: Buffer;
}

function request(port: number, p: string, headers: http.OutgoingHttpHeaders = {}) {
  return new Promise<Answer>((resolve, reject) => {
    http
      .get({ host: '127.0.0.1', port, path: p, headers, agent: false }, (res) => {
        const parts: Buffer[] = [];
        res.on('data', (d) => parts.push(d));
        res.on('end', () =>
          resolve({ status: res.statusCode!, headers: res.headers, body: Buffer.concat(parts) }),
        );
        res.on('error', reject);
      })
      .on('error', reject);
  });
}

/** Both static handlers, each on a folder of its own: what they share is tested on each. */
interface Handler {
  label: string;
  prefix: string;
  /** A type of big file each serves (compressed, where it compresses). */
  bigName: string;
  serve(dir: string): (req: http.IncomingMessage, res: http.ServerResponse) => void;
}

const HANDLERS: Handler[] = [
  {
    label: '/play/',
    prefix: '/play/',
    bigName: 'towerhero.data',
    serve: (dir) => {
      const play = new PlayFiles(dir);
      return (req, res) => play.handle(req, res, new URL(req.url ?? '/', 'http://localhost'));
    },
  },
  {
    label: '/console/',
    prefix: '/console/',
    bigName: 'big.js',
    serve: (dir) => {
      const files = new StaticFiles(dir);
      return (req, res) => {
        const p = new URL(req.url ?? '/', 'http://localhost').pathname;
        files.serve(p.slice('/console/'.length), res, false);
      };
    },
  },
];

/** A build as the tools leave it: the page and one bundle with a content hash in its name. */
function build(dir: string, version: string): string {
  fs.rmSync(dir, { recursive: true, force: true });
  fs.mkdirSync(dir, { recursive: true });
  const bundle = `index-${version}.js`;
  fs.writeFileSync(path.join(dir, bundle), `console.log(${JSON.stringify(version)})`);
  fs.writeFileSync(path.join(dir, 'index.html'), `<script src="${bundle}"></script>`);
  return bundle;
}

for (const h of HANDLERS) {
  describe(`static files at ${h.label}`, () => {
    let root: string;
    let dir: string;
    let port: number;
    let server: http.Server;

    before(async () => {
      root = tempDir('static');
      dir = path.join(root, 'build');
      build(dir, 'v0');
      const serve = h.serve(dir);
      server = http.createServer(serve);
      await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
      port = (server.address() as AddressInfo).port;
    });
    after(() => server.close());

    it('answers every request while the build is replaced, and serves the new one', async () => {
      let bundle = build(dir, 'v1');
      assert.equal((await request(port, `${h.prefix}${bundle}`)).status, 200);
      const old = bundle;
      let rebuilding = true;
      const statuses = new Set<number>();
      const asking = (async () => {
        while (rebuilding) {
          const answers = await Promise.all(
            ['', 'index.html', old, 'index-v2.js', 'index-v9.js'].map((n) =>
              request(port, `${h.prefix}${n}`),
            ),
          );
          for (const a of answers) statuses.add(a.status);
        }
      })();
      for (let i = 2; i < 40; i++) {
        bundle = build(dir, `v${i}`);
        await new Promise((ok) => setImmediate(ok));
      }
      rebuilding = false;
      await asking;
      for (const s of statuses) assert.ok([200, 404, 503].includes(s), `status ${s}`);
      assert.equal((await request(port, `${h.prefix}${old}`)).status, 404);
      const fresh = await request(port, `${h.prefix}${bundle}`);
      assert.equal(fresh.status, 200);
      assert.equal(fresh.body.toString(), 'console.log("v39")');
      assert.match((await request(port, h.prefix)).body.toString(), /index-v39\.js/);
    });

    it('follows no link out of its folder', async () => {
      const outside = path.join(root, 'secret.js');
      fs.writeFileSync(outside, 'secret');
      fs.mkdirSync(path.join(root, 'elsewhere'), { recursive: true });
      fs.writeFileSync(path.join(root, 'elsewhere', 'x.js'), 'secret');
      const links: [string, string, number][] = [
        ['out.js', outside, 404],
        ['up.js', '../secret.js', 404],
        // A link inside the folder is the folder's own.
        ['same.js', 'index.html', 200],
      ];
      for (const [name, target] of links) fs.symlinkSync(target, path.join(dir, name));
      fs.symlinkSync(path.join(root, 'elsewhere'), path.join(dir, 'assets'));
      for (const [name, , status] of links) {
        const a = await request(port, `${h.prefix}${name}`);
        assert.equal(a.status, status, name);
        assert.ok(!a.body.toString().includes('secret'), name);
      }
      const nested = await request(port, `${h.prefix}assets/x.js`);
      assert.equal(nested.status, 404);
      assert.ok(!nested.body.toString().includes('secret'));
    });

    it('answers 503 while no descriptor is free to open a file, and serves it after', async () => {
      const open = fs.openSync;
      fs.openSync = (() => {
        throw Object.assign(new Error('EMFILE: too many open files'), { code: 'EMFILE' });
      }) as typeof fs.openSync;
      try {
        const a = await request(port, `${h.prefix}index.html`);
        assert.equal(a.status, 503);
        assert.equal(a.headers['retry-after'], '1');
      } finally {
        fs.openSync = open;
      }
      assert.equal((await request(port, `${h.prefix}index.html`)).status, 200);
    });

    it('streams a large file while answering others promptly', async () => {
      const size = 64 * 1048576;
      const big = crypto.randomBytes(size);
      fs.writeFileSync(path.join(dir, h.bigName), big);
      const digest = crypto.createHash('sha256').update(big).digest('hex');
      const delay = monitorEventLoopDelay({ resolution: 10 });
      delay.enable();
      let smallAt = 0;
      const done = new Promise<{ length: string | undefined; got: number; hash: string }>(
        (resolve, reject) => {
          http
            .get(
              {
                host: '127.0.0.1',
                port,
                path: `${h.prefix}${h.bigName}`,
                headers: { 'Accept-Encoding': 'gzip' },
                agent: false,
              },
              (res) => {
                const hash = crypto.createHash('sha256');
                let got = 0;
                res.once('data', () => {
                  request(port, `${h.prefix}index.html`).then((a) => {
                    assert.equal(a.status, 200);
                    smallAt = got;
                  }, reject);
                });
                res.on('data', (d: Buffer) => {
                  got += d.length;
                  hash.update(d);
                });
                res.on('end', () =>
                  resolve({ length: res.headers['content-length'], got, hash: hash.digest('hex') }),
                );
              },
            )
            .on('error', reject);
        },
      );
      const r = await done;
      delay.disable();
      assert.equal(r.length, String(size));
      assert.equal(r.got, size);
      assert.equal(r.hash, digest);
      // The small file came while the big one was still on its way.
      assert.ok(smallAt > 0 && smallAt < size, `small answer after ${smallAt} bytes`);
      // Generous: a loaded machine is late by tens of milliseconds; a whole read and compression
      // of the file at once took seconds.
      assert.ok(delay.max / 1e6 < 500, `event loop ${Math.round(delay.max / 1e6)} ms late`);
      fs.rmSync(path.join(dir, h.bigName));
    });
  });
}

describe('a folder of static files that is not built yet', () => {
  it('says what to build, by the folder it is', async () => {
    const dir = tempDir('unbuilt');
    const cases: [StaticFiles, string, RegExp][] = [
      [new StaticFiles(dir), 'index.html', /console is not built/],
      [
        new StaticFiles(dir, false, 'levelrules.js', 'the module is not built\n'),
        'levelrules.wasm',
        /^the module is not built/,
      ],
    ];
    for (const [files, name, text] of cases) {
      const server = http.createServer((_req, res) => files.serve(name, res, false));
      await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
      try {
        const a = await request((server.address() as AddressInfo).port, `/${name}`);
        assert.equal(a.status, 503);
        assert.match(a.body.toString(), text);
      } finally {
        server.close();
      }
    }
  });
});
