import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { Client, TestServer, player, startTestServer, tempDir, testConfig } from './helpers';

async function get(url: string, method = 'GET') {
  const res = await fetch(url, { method });
  return { status: res.status, type: res.headers.get('content-type'), body: await res.text() };
}

/** Moves the file's modification time on, as an editor saving twice in one second would not. */
function rewrite(file: string, content: string, bump: number) {
  fs.writeFileSync(file, content);
  const t = new Date(Date.now() + bump * 1000);
  fs.utimesSync(file, t, t);
}

describe('HTTP on the game port', () => {
  let server: TestServer;
  before(async () => {
    server = await startTestServer({ engine: 'sqlite' });
  });
  after(() => server.close());

  it('serves the remote config as strings and picks up edits without a restart', async () => {
    const first = await get(`${server.url}/remote-config`);
    assert.equal(first.status, 200);
    assert.match(first.type ?? '', /^application\/json/);
    assert.deepEqual(JSON.parse(first.body), {
      appVersion: '0',
      enableCheatInter: 'false',
      timeStartToShowInterstitial: '60',
      timeBetweenShowInterstitial: '30',
      timeStartToShowBanner: '60',
      timeStartToShowAppOpen: '60',
    });
    rewrite(
      server.remoteConfigFile,
      '{"timeBetweenShowInterstitial": 45, "timeStartToShowBanner": "0"}',
      5,
    );
    const edited = JSON.parse((await get(`${server.url}/remote-config`)).body);
    assert.deepEqual(edited, { timeBetweenShowInterstitial: '45', timeStartToShowBanner: '0' });

    // An edit the client could not convert is refused; the last good values stay in service.
    const bad: [string, string][] = [
      ['not JSON', '{"timeStartToShowBanner": '],
      ['a timing that is no number', '{"timeStartToShowBanner": "soon"}'],
      ['a flag that is no bool', '{"enableCheatInter": "yes"}'],
      ['an unknown key', '{"freeCoins": "1000"}'],
    ];
    let bump = 10;
    for (const [label, content] of bad) {
      rewrite(server.remoteConfigFile, content, bump++);
      assert.deepEqual(JSON.parse((await get(`${server.url}/remote-config`)).body), edited, label);
    }
    assert.ok(
      server.log.lines.filter((l) => l.includes('remote config') && l.includes('rejected'))
        .length >= bad.length,
    );
  });

  it('reports health, and answers other paths and methods plainly', async () => {
    const cases: [string, string, number][] = [
      ['GET', '/healthz', 200],
      ['HEAD', '/healthz', 200],
      ['GET', '/nope', 404],
      ['POST', '/remote-config', 405],
    ];
    for (const [method, p, status] of cases) {
      assert.equal((await get(`${server.url}${p}`, method)).status, status, `${method} ${p}`);
    }
    assert.deepEqual(JSON.parse((await get(`${server.url}/healthz`)).body), {
      status: 'ok',
      storage: 'sqlite',
    });
  });

  it('reports connections, event-loop delay and memory at /stats', async () => {
    const before = JSON.parse((await get(`${server.url}/stats`)).body);
    const two = [await player(server), await player(server)];
    const stats = JSON.parse((await get(`${server.url}/stats`)).body);
    assert.equal(stats.connections, before.connections + 2);
    // Each handshake is timed from its connection's accept.
    assert.equal(stats.handshake.count, before.handshake.count + 2);
    const h = stats.handshake.sinceStart;
    assert.ok(h.p50Ms > 0 && h.p50Ms <= h.p99Ms && h.p99Ms <= h.maxMs && h.maxMs < 3000);
    const d = stats.eventLoopDelay.sinceStart;
    assert.ok(d.p50Ms >= 0 && d.p50Ms <= d.p99Ms && d.p99Ms <= d.maxMs, JSON.stringify(d));
    assert.ok(stats.memoryMB.rss >= stats.memoryMB.heapUsed && stats.memoryMB.heapUsed > 0);
    for (const c of two) c.close();
  });
});

describe('rate limits', () => {
  let server: TestServer;
  before(async () => {
    server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({
        rateLimits: {
          session: { perSecond: 0.001, burst: 2 },
          write: { perSecond: 0.001, burst: 3 },
          query: { perSecond: 0.001, burst: 3 },
          rankNotices: { perSecond: 0.001, burst: 5 },
          disconnectAfterDrops: 6,
        },
        limits: { maxPayloadBytes: 4096 },
      }),
    });
  });
  after(() => server.close());

  it('drops records past the rate limit, and disconnects a socket that keeps on', async () => {
    const c = await player(server);
    const query = { leaderBoardId: 1, from: 1, to: 1, properties: null };
    for (let i = 0; i < 3; i++) await c.ask('leader_board', query);
    const err = await c.ask('leader_board', query, 'server_error');
    assert.deepEqual([err.event, err.error], ['leader_board', 'rate_limited']);
    // Writes have their own budget, untouched by the queries.
    c.emit('log', { event: 'still_allowed' });
    await c.ask('game_session', { sessionTime: 1, launchCount: 1, sessionId: null, actions: [] });
    const id = c.socket.id;
    const gone = new Promise<void>((resolve) => c.socket.once('disconnect', () => resolve()));
    for (let i = 0; i < 6; i++) c.emit('user_info', { userId: null, properties: null });
    await gone;
    assert.ok(server.log.lines.some((l) => l.includes('disconnected after') && l.includes(id!)));
  });

  it('gives one player on many sockets what one socket would get', async () => {
    const first = await player(server);
    const sockets = [first];
    for (let i = 0; i < 4; i++) {
      const c = await Client.open(server.url);
      c.token = first.token;
      await c.init();
      sockets.push(c);
    }
    for (const c of sockets) {
      for (let i = 0; i < 3; i++) c.emit('update_property', { keyValues: { coins: String(i) } });
    }
    // Queries share the player's small budget too; a handshake, counted per socket, marks the end.
    await Promise.all(sockets.map((c) => c.init()));
    const refused = sockets.flatMap((c) => c.take('server_error')).map((e) => e.error);
    assert.deepEqual(refused, Array(12).fill('rate_limited'));
    for (const c of sockets) c.close();
  });

  it('tells overtaken players at most the node allows, nearest first, and always the mover', async () => {
    // Entering below everyone overtakes nobody, so building the board costs no notices.
    const board: Client[] = [];
    for (let score = 12; score >= 1; score--) {
      board.push(await player(server, { score: String(score * 10) }));
    }
    const mover = await player(server, { score: '1000' });
    const late = await player(server, { score: '2000' });
    await Promise.all(board.map((c) => c.settle()));
    const told = board.map((c) => c.take('rank_notify').map((n) => n.leaderBoardId));
    // Boards 1 and 2 both rank "score": the mover passed all twelve on each; the five nearest on
    // the first board heard (ranks 2 to 6), and then the node's notices were spent.
    assert.deepEqual(told, [[1], [1], [1], [1], [1], [], [], [], [], [], [], []]);
    // Each mover still hears about the nearest player it passed on each board, and its own rank.
    for (const c of [mover, late]) {
      const own = c.take('rank_notify');
      assert.deepEqual(
        own.map((n) => [n.leaderBoardId, n.above.id, n.rankAboveFrom, n.rankBelowTo]),
        [1, 2].map((b) => [b, c.userId, 0, 2]),
      );
    }
    // Being passed by the late one told the mover nothing more.
    assert.deepEqual(
      mover.take('update_rank').map((u) => [u.leaderBoardId, u.rank]),
      [
        [1, 1],
        [2, 1],
      ],
    );
    for (const c of [...board, mover, late]) c.close();
  });
  it('cuts a connection that sends an oversized packet and keeps serving the others', async () => {
    const big = await player(server);
    const other = await player(server);
    const gone = new Promise<void>((resolve) => big.socket.once('disconnect', () => resolve()));
    big.emit('log', { event: 'x'.repeat(8000) });
    await gone;
    const r = await other.ask('user_info', { userId: null, properties: null });
    assert.equal(r.userId, other.userId);
    other.close();
  });
});

const haveOpenssl = (() => {
  try {
    execFileSync('openssl', ['version'], { stdio: 'ignore' });
    return true;
  } catch {
    return false;
  }
})();

describe('TLS', { skip: haveOpenssl ? false : 'openssl not installed' }, () => {
  let server: TestServer;
  let cert: string;
  before(async () => {
    const dir = tempDir('tls');
    const key = path.join(dir, 'key.pem');
    cert = path.join(dir, 'cert.pem');
    execFileSync(
      'openssl',
      [
        'req',
        '-x509',
        '-newkey',
        'rsa:2048',
        '-nodes',
        '-keyout',
        key,
        '-out',
        cert,
        '-days',
        '1',
        '-subj',
        '/CN=127.0.0.1',
        '-addext',
        'subjectAltName=IP:127.0.0.1',
      ],
      { stdio: 'ignore' },
    );
    server = await startTestServer({ engine: 'sqlite', tls: { cert, key } });
  });
  after(() => server?.close());

  it('serves the socket and HTTP over TLS when given a certificate', async () => {
    assert.match(server.url, /^https:/);
    const ca = fs.readFileSync(cert);
    const c = await Client.open(server.url, { ca });
    const reply = await c.init();
    assert.match(reply.accessToken, /^[A-Za-z0-9_-]{43}$/);
    c.close();
    const status = await new Promise<number>((resolve, reject) => {
      https
        .get(`${server.url}/healthz`, { ca }, (res) => {
          res.resume();
          resolve(res.statusCode ?? 0);
        })
        .on('error', reject);
    });
    assert.equal(status, 200);
  });
});
