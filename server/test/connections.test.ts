import assert from 'node:assert/strict';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { SERVER_ROOT } from '../src/config';
import {
  Client,
  TestServer,
  startProcess,
  startTestServer,
  tempDir,
  testConfig,
  waitFor,
} from './helpers';

const READY = /ready: listening on (http:\/\/127\.0\.0\.1:\d+)\/socket\.io\//;

/** Raw TCP connections that send nothing; `closed` counts those the server has closed. */
function idleSockets(port: number, n: number) {
  const sockets: net.Socket[] = [];
  let closed = 0;
  const waiters: { n: number; done: () => void }[] = [];
  for (let i = 0; i < n; i++) {
    const s = net.connect(port, '127.0.0.1');
    s.on('error', () => {});
    s.on('close', () => {
      closed++;
      for (const w of waiters.filter((w) => closed >= w.n)) w.done();
    });
    sockets.push(s);
  }
  return {
    sockets,
    get closed() {
      return closed;
    },
    /** Resolves once `k` of them are closed. */
    closedAtLeast: (k: number) =>
      waitFor<void>(`${k} of ${n} idle sockets closed`, (done) => {
        if (closed >= k) return done();
        waiters.push({ n: k, done: () => done() });
      }),
    end: () => sockets.forEach((s) => s.destroy()),
  };
}

function getJson(url: string, agent?: http.Agent): Promise<{ status: number; body: any }> {
  return new Promise((resolve, reject) => {
    http
      .get(url, { agent }, (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => resolve({ status: res.statusCode!, body: JSON.parse(text) }));
      })
      .on('error', reject);
  });
}

describe('connections that hold descriptors', () => {
  let server: TestServer;

  before(async () => {
    server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({ limits: { connectionsPerAddress: 6, sessionStartTimeoutMs: 500 } }),
    });
  });
  after(() => server.close());

  it('caps connections per address and closes those that start no session', async () => {
    // The figures come over one kept-alive connection, which counts toward the cap too.
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    const stats = () => getJson(`${server.url}/stats`, agent).then((r) => r.body.sockets);
    const before = await stats();
    const idle = idleSockets(server.port, 9);
    // Four past the cap are closed at once, the five others when their time is up.
    await idle.closedAtLeast(4);
    await idle.closedAtLeast(9);
    const after = await stats();
    agent.destroy();
    assert.equal(after.refusedPerAddress - before.refusedPerAddress, 4);
    assert.equal(after.closedWithoutSession - before.closedWithoutSession, 5);

    idle.end();
  });

  it('leaves connections from a listed proxy uncapped, and still times them', async () => {
    const behind = await startTestServer({
      engine: 'sqlite',
      config: testConfig({
        limits: { connectionsPerAddress: 2, sessionStartTimeoutMs: 300 },
        abuseLimits: { trustedProxies: ['127.0.0.1'] },
      }),
    });
    try {
      const idle = idleSockets(behind.port, 5);
      await idle.closedAtLeast(5);
      const s = (await getJson(`${behind.url}/stats`)).body.sockets;
      assert.deepEqual([s.refusedPerAddress, s.closedWithoutSession], [0, 5]);
    } finally {
      await behind.close();
    }
  });

  for (const transport of ['websocket', 'polling']) {
    it(`closes a Socket.IO connection that does not shake hands in time, over ${transport}`, async () => {
      const opts = { transports: [transport] };
      const playing = await Client.open(server.url, opts);
      await playing.init();
      // Opened after the player: once it is closed, the player's time is up too.
      const silent = await Client.open(server.url, opts);
      const gone = await waitFor<string>('silent client closed', (done) =>
        silent.socket.once('disconnect', (why) => done(why)),
      );
      assert.equal(gone, 'transport close');
      assert.ok(playing.socket.connected);
      const me = await playing.ask('user_info', { userId: null, properties: null });
      assert.equal(me.userInfo.id, playing.userId);
      playing.close();
    });
  }

  it('answers /stats and logs the load when the memory figure cannot be read', async () => {
    const local = await startTestServer({ engine: 'sqlite', loadLogMs: 50 });
    const rss = process.memoryUsage.rss;
    const full = () => {
      throw Object.assign(new Error('EMFILE: too many open files, uv_resident_set_memory'), {
        code: 'EMFILE',
      });
    };
    process.memoryUsage.rss = full;
    try {
      const r = await getJson(`${local.url}/stats`);
      assert.equal(r.status, 200);
      assert.equal(r.body.memoryMB.rss, null);
      assert.ok(r.body.memoryMB.heapUsed > 0);
      await waitFor<void>('load line', (done) => {
        const t = setInterval(() => {
          if (local.log.lines.some((l) => l.startsWith('info load '))) {
            clearInterval(t);
            done();
          }
        }, 20);
      });
    } finally {
      process.memoryUsage.rss = rss;
      await local.close();
    }
  });
});

describe('a server at a low descriptor limit', () => {
  it('raises its soft descriptor limit to the hard one as it starts', async () => {
    const hard = /^Max open files\s+\d+\s+(\d+)/m.exec(
      fs.readFileSync('/proc/self/limits', 'utf8'),
    );
    assert.ok(hard, 'a hard limit on open files');
    const { child, url } = await startProcess(
      { ...process.env, PORT: '0', HOST: '127.0.0.1', DATA_DIR: tempDir('fds'), REDIS_URL: '' },
      READY,
      'ulimit -Sn 256',
    );
    try {
      const r = await getJson(`${url}/stats`);
      assert.equal(r.body.sockets.descriptorLimit, Number(hard[1]));
    } finally {
      child.kill('SIGTERM');
    }
  });

  it('refuses what it cannot hold and keeps serving /stats and players', async () => {
    const dir = tempDir('fds');
    const config = path.join(dir, 'server.json');
    const base = JSON.parse(
      fs.readFileSync(path.join(SERVER_ROOT, 'config', 'server.json'), 'utf8'),
    );
    fs.writeFileSync(
      config,
      JSON.stringify({ ...base, limits: { ...base.limits, sessionStartTimeoutMs: 1500 } }),
    );
    const { child, url, output } = await startProcess(
      {
        ...process.env,
        PORT: '0',
        HOST: '127.0.0.1',
        DATA_DIR: dir,
        REDIS_URL: '',
        SERVER_CONFIG: config,
      },
      READY,
      'ulimit -n 256',
    );
    const agent = new http.Agent({ keepAlive: true, maxSockets: 1 });
    try {
      const first = await getJson(`${url}/stats`, agent);
      assert.equal(first.status, 200);
      const room = first.body.sockets.maxOpen;
      assert.ok(room > 0 && room < 256, `room for ${room} connections`);

      // More idle connections than the process has descriptors.
      const port = Number(new URL(url).port);
      const idle = idleSockets(port, 300);
      await idle.closedAtLeast(300 - room);
      const during = await getJson(`${url}/stats`, agent);
      assert.equal(during.status, 200);
      assert.ok(during.body.sockets.refusedFull > 0);
      assert.equal(typeof during.body.memoryMB.rss, 'number');

      // The idle ones go when their time is up, and a player gets in.
      await idle.closedAtLeast(300);
      const c = await Client.open(url);
      await c.init();
      const me = await c.ask('user_info', { userId: null, properties: null });
      assert.equal(me.userInfo.id, c.userId);
      c.close();
      assert.equal(child.exitCode, null, output());
    } finally {
      agent.destroy();
      const exit = waitFor<number | null>('exit', (done) =>
        child.exitCode !== null ? done(child.exitCode) : child.on('exit', (code) => done(code)),
      );
      child.kill('SIGTERM');
      assert.equal(await exit, 0, output());
    }
  });
});
