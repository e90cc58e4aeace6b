/**
 * Soak and kill runs on loopback, bounded in clients and time.
 *
 *   node dist/bench/soak.js --mode kill --engine sqlite|redis [--clients N] [--rate R] [--duration S]
 *   node dist/bench/soak.js --mode soak [--clients N] [--rate R] [--duration S]
 *
 * kill: one node under load is killed with SIGKILL halfway (on Redis, the Redis server with it,
 * append-only persistence on) and started again on the same data; the clients reconnect by
 * themselves with their tokens and go on.
 * soak: two nodes behind the Redis adapter share the clients; one is killed halfway and
 * restarted.
 *
 * Every client sends "update_property" with a rising score followed by "my_rank"; the answer to
 * the query acknowledges the update before it (records are handled in order per socket). At the
 * end each player's stored score is read back: lower than the last acknowledged one is a lost
 * write. Prints one table and exits non-zero on a lost write, a damaged SQLite file, or clients
 * that never came back.
 */
import { ChildProcess, spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import Database from 'better-sqlite3';
import { io, Socket } from 'socket.io-client';
import { SERVER_ROOT } from '../src/config';
import { Samples, arg, pool, text } from './stats';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

function freePort(): Promise<number> {
  return new Promise((resolve) => {
    const s = net.createServer();
    s.listen(0, '127.0.0.1', () => {
      const port = (s.address() as net.AddressInfo).port;
      s.close(() => resolve(port));
    });
  });
}

async function until(what: string, ms: number, ok: () => boolean | Promise<boolean>) {
  const deadline = Date.now() + ms;
  while (!(await ok())) {
    if (Date.now() > deadline) throw new Error(`${what} within ${ms} ms`);
    await sleep(25);
  }
}

/** A Redis server with append-only persistence, restartable on the same folder and port. */
class RedisProcess {
  child?: ChildProcess;
  constructor(
    readonly dir: string,
    readonly port: number,
  ) {}
  async start() {
    this.child = spawn(
      'redis-server',
      ['--port', String(this.port), '--bind', '127.0.0.1', '--dir', this.dir, '--save', ''].concat([
        '--appendonly',
        'yes',
        '--appendfsync',
        'everysec',
      ]),
      { stdio: 'ignore' },
    );
    await until('redis-server listening', 10000, () => canConnect(this.port));
  }
  kill() {
    this.child?.kill('SIGKILL');
  }
}

function canConnect(port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const s = net.connect(port, '127.0.0.1');
    s.once('connect', () => (s.destroy(), resolve(true)));
    s.once('error', () => resolve(false));
  });
}

/** One game-server node as its own process, restartable on the same port and data. */
class Node {
  child?: ChildProcess;
  port = 0;
  constructor(
    readonly dir: string,
    readonly redisUrl: string,
  ) {}
  get url() {
    return `http://127.0.0.1:${this.port}`;
  }
  async start() {
    const portFile = path.join(this.dir, `port-${process.pid}-${Date.now()}`);
    this.child = spawn(process.execPath, [path.join(SERVER_ROOT, 'dist', 'src', 'main.js')], {
      env: {
        ...process.env,
        PORT: String(this.port),
        HOST: '127.0.0.1',
        DATA_DIR: this.dir,
        PORT_FILE: portFile,
        SERVER_CONFIG: path.join(this.dir, 'server.json'),
        REDIS_URL: this.redisUrl,
        REDIS_PREFIX: 'soak:',
      },
      // The node's own log (a shed record is one line) goes beside its data, not over the table.
      stdio: ['ignore', 'ignore', fs.openSync(path.join(this.dir, 'server.log'), 'a')],
    });
    await until('the server started', 20000, () => fs.existsSync(portFile));
    this.port = Number(fs.readFileSync(portFile, 'utf8'));
  }
  kill() {
    this.child?.kill('SIGKILL');
  }
  async stop() {
    this.child?.kill('SIGTERM');
    await until('the server stopped', 15000, () => this.child?.exitCode !== null);
  }
  async memoryMB(): Promise<number> {
    const r = await fetch(`${this.url}/stats`);
    return ((await r.json()) as { memoryMB: { rss: number } }).memoryMB.rss;
  }
}

const INIT = {
  platform: 4,
  version: 3,
  timeZone: 'UTC',
  advertId: null,
  remoteConfigId: 0,
  launchCount: 1,
  packageName: 'com.tovren.towerhero',
  appId: 42,
  properties: null,
};
const RANK = { leaderBoardId: 1, above: 0, below: 0, properties: null };

/** One player: rising scores, each acknowledged by the rank answer behind it. */
class Player {
  socket: Socket;
  token: string | null = null;
  sent = 0;
  acked = 0;
  private inFlight: { score: number; at: number }[] = [];
  private timer?: NodeJS.Timeout;
  connects = 0;

  constructor(
    url: string,
    rate: number,
    private readonly pairs: Samples,
    private readonly errors: Record<string, number>,
  ) {
    this.socket = io(url, {
      transports: ['websocket'],
      forceNew: true,
      reconnectionDelay: 200,
      reconnectionDelayMax: 2000,
    });
    this.socket.on('connect', () =>
      this.socket.emit('init_session', { ...INIT, accessToken: this.token }),
    );
    this.socket.on('init_session', (r: { accessToken: string }) => {
      this.token = r.accessToken;
      this.connects++;
      clearInterval(this.timer);
      this.timer = setInterval(() => this.pair(), 1000 / rate);
    });
    this.socket.on('my_rank', () => {
      const done = this.inFlight.shift();
      if (!done) return;
      this.acked = Math.max(this.acked, done.score);
      this.pairs.add(performance.now() - done.at);
    });
    this.socket.on('disconnect', () => {
      clearInterval(this.timer);
      this.inFlight = [];
    });
    this.socket.on('server_error', (e: { event: string; error: string }) => {
      const key = `${e.event}: ${e.error}`;
      errors[key] = (errors[key] ?? 0) + 1;
    });
  }
  private pair() {
    const score = ++this.sent;
    this.inFlight.push({ score, at: performance.now() });
    this.socket.emit('update_property', { keyValues: { score: String(score) }, properties: null });
    this.socket.emit('my_rank', RANK);
  }
  stop() {
    clearInterval(this.timer);
    this.socket.disconnect();
  }
}

/** The score the server keeps for a player, read with the player's own token. */
function storedScore(url: string, token: string): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = io(url, { transports: ['websocket'], forceNew: true, reconnection: false });
    const give = setTimeout(() => (s.disconnect(), reject(new Error('no answer'))), 10000);
    s.on('connect', () => s.emit('init_session', { ...INIT, accessToken: token }));
    s.on('init_session', () => s.emit('user_info', { userId: null, properties: ['score'] }));
    s.on('user_info', (r: { userInfo: { properties: Record<string, string> | null } | null }) => {
      clearTimeout(give);
      s.disconnect();
      resolve(Number(r.userInfo?.properties?.score ?? 0));
    });
  });
}

async function main(): Promise<boolean> {
  const mode = text('mode', 'kill');
  const engine = mode === 'soak' ? 'redis' : text('engine', 'sqlite');
  if (!['kill', 'soak'].includes(mode)) throw new Error('--mode is kill or soak');
  if (!['sqlite', 'redis'].includes(engine)) throw new Error('--engine is sqlite or redis');
  const clients = Math.round(arg('clients', mode === 'soak' ? 1000 : 200, 5000));
  const rate = arg('rate', 2, 20);
  const durationMs = arg('duration', mode === 'soak' ? 60 : 20, 300) * 1000;

  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-soak-'));
  const config = JSON.parse(
    fs.readFileSync(path.join(SERVER_ROOT, 'config', 'server.json'), 'utf8'),
  );
  // One loopback address plays every player: limits meant for the public would throttle the run.
  config.rateLimits = {
    session: { perSecond: 10, burst: 10 },
    write: { perSecond: 200, burst: 400 },
    query: { perSecond: 200, burst: 400 },
    rankNotices: { perSecond: 1000000, burst: 1000000 },
  };
  config.abuseLimits = {
    newPlayersPerAddress: { perSecond: 1000000, burst: 1000000 },
    logsPerAddress: { perSecond: 1000000, burst: 1000000 },
  };
  config.limits = { ...config.limits, connectionsPerAddress: 0 };

  let redis: RedisProcess | undefined;
  if (engine === 'redis') {
    redis = new RedisProcess(dir, await freePort());
    await redis.start();
  }
  const redisUrl = redis ? `redis://127.0.0.1:${redis.port}` : '';
  const nodes = [new Node(fs.mkdtempSync(path.join(dir, 'node-')), redisUrl)];
  if (mode === 'soak') nodes.push(new Node(fs.mkdtempSync(path.join(dir, 'node-')), redisUrl));
  for (const n of nodes) {
    fs.writeFileSync(path.join(n.dir, 'server.json'), JSON.stringify(config));
    await n.start();
  }
  const victim = nodes[nodes.length - 1];
  const memoryBefore = await Promise.all(nodes.map((n) => n.memoryMB()));

  const pairs = new Samples();
  const errors: Record<string, number> = {};
  const players: Player[] = [];
  for (let i = 0; i < clients; i++) {
    players.push(new Player(nodes[i % nodes.length].url, rate, pairs, errors));
    if (i % 50 === 49) await sleep(20);
  }
  await until('every player shook hands', 30000, () => players.every((p) => p.connects > 0));

  const started = Date.now();
  await sleep(durationMs / 2);
  victim.kill();
  if (mode === 'kill') redis?.kill();
  await sleep(300);
  if (mode === 'kill' && redis) await redis.start();
  await victim.start();
  const restartedAt = Date.now();
  await sleep(Math.max(0, durationMs - (Date.now() - started)));
  const back = players.filter((p) => p.connects > 1).length;
  const memoryAfter = await Promise.all(nodes.map((n) => n.memoryMB()));
  for (const p of players) p.stop();

  const affected =
    mode === 'kill' ? players : players.filter((_, i) => i % nodes.length === nodes.length - 1);
  const stillAway = affected.filter((p) => p.connects < 2).length;
  const stored = await pool(
    players.map((p) => () => storedScore(nodes[0].url, p.token!)),
    50,
  );
  const lost = players.filter((p, i) => stored[i] < p.acked).length;
  const beyond = players.filter((p, i) => stored[i] > p.sent).length;
  for (const n of nodes) await n.stop();
  let integrity = 'n/a';
  if (engine === 'sqlite') {
    const db = new Database(path.join(nodes[0].dir, 'towerhero.sqlite'), { readonly: true });
    integrity = String(db.pragma('integrity_check', { simple: true }));
    db.close();
  }
  redis?.kill();
  fs.rmSync(dir, { recursive: true, force: true });

  const acked = players.reduce((n, p) => n + p.acked, 0);
  const rows: [string, string][] = [
    ['mode / engine', `${mode} / ${engine}, ${nodes.length} node(s)`],
    ['clients, rate, time', `${clients}, ${rate} pairs/s each, ${durationMs / 1000} s`],
    ['acknowledged writes', String(acked)],
    ['players with a lost write', String(lost)],
    ['players with a score never sent', String(beyond)],
    ['reconnected after the kill', `${back} of ${affected.length} (${stillAway} not back)`],
    ['node back after', `${((restartedAt - started - durationMs / 2) / 1000).toFixed(1)} s`],
    [
      'pair p50 / p99',
      `${pairs.percentile(50).toFixed(1)} / ${pairs.percentile(99).toFixed(1)} ms`,
    ],
    [
      'server memory before / after',
      `${memoryBefore.join(', ')} / ${memoryAfter.join(', ')} MB rss`,
    ],
    ['sqlite integrity_check', integrity],
    [
      'server_error answers',
      Object.entries(errors)
        .map(([k, v]) => `${k} ${v}`)
        .join(', ') || '0',
    ],
  ];
  for (const [k, v] of rows) console.log(`${k.padEnd(32)} ${v}`);
  return (
    lost === 0 && beyond === 0 && stillAway === 0 && (integrity === 'n/a' || integrity === 'ok')
  );
}

main().then(
  (ok) => process.exit(ok ? 0 : 1),
  (err) => {
    console.error(err);
    process.exit(1);
  },
);
