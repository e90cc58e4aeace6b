import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import net from 'node:net';
import path from 'node:path';
import { describe, it } from 'node:test';
import { widenAccepts } from '../src/accept';
import { MemoryLog, tempDir } from './helpers';

function listen(server: net.Server): Promise<number> {
  return new Promise((resolve) =>
    server.listen(0, '127.0.0.1', () => resolve((server.address() as net.AddressInfo).port)),
  );
}

/** Opens `n` connections to `port` from another process and keeps them; touches `flag` when done. */
const CONNECTOR = `
const net = require('net');
const [port, n, flag] = process.argv.slice(1);
let up = 0;
for (let i = 0; i < Number(n); i++) {
  net.connect(Number(port), '127.0.0.1', () => {
    if (++up === Number(n)) require('fs').writeFileSync(flag, '');
  }).on('error', (e) => { console.error(e.message); process.exit(1); });
}
setInterval(() => {}, 1000);
`;

describe('accepting through several descriptors of the listening socket', () => {
  it('takes the connections that queued while the loop was busy within a few turns', async () => {
    let accepted = 0;
    const server = net.createServer((s) => {
      accepted++;
      s.destroy();
    });
    const port = await listen(server);
    const extra = widenAccepts(server, 15, 511, new MemoryLog());
    assert.equal(await extra.ready, 15);

    // Another process connects while this one is held, as a loaded node is; the kernel completes
    // the connections and queues them for us.
    const flag = path.join(tempDir('accept'), 'connected');
    const connector = spawn(process.execPath, ['-e', CONNECTOR, String(port), '40', flag], {
      stdio: 'inherit',
    });
    const wake = new Int32Array(new SharedArrayBuffer(4));
    const deadline = Date.now() + 20000;
    while (!fs.existsSync(flag) && Date.now() < deadline) Atomics.wait(wake, 0, 0, 5);
    assert.ok(fs.existsSync(flag), 'the connector did not get its connections up');

    let turns = 0;
    await new Promise<void>((resolve) => {
      const turn = () => {
        turns++;
        if (accepted >= 40 || turns > 1000) resolve();
        else setImmediate(turn);
      };
      setImmediate(turn);
    });
    connector.kill();
    extra.stop();
    server.close();
    assert.equal(accepted, 40);
    // One descriptor takes one connection per turn: forty turns. Sixteen take them in three.
    assert.ok(turns <= 6, `took ${turns} turns`);
  });

  const dir = tempDir('accept-tls');
  const key = path.join(dir, 'key.pem');
  const cert = path.join(dir, 'cert.pem');
  let haveCert = true;
  try {
    execFileSync(
      'openssl',
      [
        ...['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '1'],
        ...['-keyout', key, '-out', cert, '-subj', '/CN=127.0.0.1'],
        ...['-addext', 'subjectAltName=IP:127.0.0.1'],
      ],
      { stdio: 'ignore' },
    );
  } catch {
    haveCert = false;
  }
  const kinds: [string, () => http.Server, typeof http | typeof https, boolean][] = [
    ['http', () => http.createServer(), http, true],
    [
      'https',
      () => https.createServer({ key: fs.readFileSync(key), cert: fs.readFileSync(cert) }),
      https,
      haveCert,
    ],
  ];
  for (const [name, make, client, can] of kinds) {
    it(
      `serves what a copy accepts as its own (${name}), until stopped`,
      { skip: !can },
      async () => {
        const server = make();
        server.on('request', (req, res) => res.end(`hello ${req.url}`));
        const port = await listen(server);
        const extra = widenAccepts(server, 2, 511, new MemoryLog());
        assert.equal(await extra.ready, 2);
        // With the server's own descriptor closed, only the copies accept.
        server.close();
        const get = () =>
          new Promise<string>((resolve, reject) => {
            const ca = can && name === 'https' ? fs.readFileSync(cert) : undefined;
            client
              .get(`${name}://127.0.0.1:${port}/x`, { ca, agent: false }, (res) => {
                let body = '';
                res.on('data', (d) => (body += d));
                res.on('end', () => resolve(body));
              })
              .on('error', reject);
          });
        assert.equal(await get(), 'hello /x');
        extra.stop();
        // Descriptors close at the end of the turn; the socket goes with the last one.
        await new Promise((r) => setTimeout(r, 50));
        await assert.rejects(get(), /ECONNREFUSED/);
      },
    );
  }
});
