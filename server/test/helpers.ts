import { ChildProcess, spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import Database from 'better-sqlite3';
import { Cluster, Redis } from 'ioredis';
import { io as connect, Socket } from 'socket.io-client';
import { GameConfig, SERVER_ROOT, parseGameConfig } from '../src/config';
import type { LogFields, Logger } from '../src/log';
import { RunningServer, startServer } from '../src/server';
import type { Durability } from '../src/storage/redis';
import type { DeviceInfo } from '../src/storage/types';

/**
 * Every wait in the tests ends by itself. This bounds waits for what must come (a reply, a ready
 * line, a connection), so its size costs only the time a broken test takes to say so: on a loaded
 * CI machine a reply has taken more than three seconds.
 */
export const WAIT_MS = 15000;

export const REDIS_URL = process.env.TEST_REDIS_URL || '';
/** Seed nodes of a Redis Cluster, comma-separated. */
export const REDIS_CLUSTER_URL = process.env.TEST_REDIS_CLUSTER_URL || '';

export type EngineName = 'sqlite' | 'redis' | 'cluster';

export interface Engine {
  name: EngineName;
  /** Why the engine's tests do not run here, if they do not. */
  skip: string | false;
}

export const ENGINES: Engine[] = [
  { name: 'sqlite', skip: false },
  { name: 'redis', skip: REDIS_URL ? false : 'TEST_REDIS_URL not set (scripts/test sets it)' },
  {
    name: 'cluster',
    skip: REDIS_CLUSTER_URL ? false : 'TEST_REDIS_CLUSTER_URL not set (scripts/test sets it)',
  },
];

/** A client of the engine's Redis, for looking into the store from a test. */
export function redisOf(engine: EngineName): Redis | Cluster {
  if (engine === 'cluster') {
    return new Cluster(
      REDIS_CLUSTER_URL.split(',').map((u) => {
        const url = new URL(u);
        return { host: url.hostname, port: Number(url.port) };
      }),
    );
  }
  return new Redis(REDIS_URL);
}

export function waitFor<T>(what: string, fn: (done: (v: T) => void) => void): Promise<T> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`${what}: timed out`)), WAIT_MS * 2);
    fn((v) => {
      clearTimeout(timer);
      resolve(v);
    });
  });
}

/**
 * Starts main.js with `env` and waits for its ready line (matched by `ready`, whose first group is
 * the server's URL); `output()` is everything it has printed so far. With `shell`, the server is
 * started by bash after those commands (e.g. a lowered `ulimit -n`).
 */
export async function startProcess(env: NodeJS.ProcessEnv, ready: RegExp, shell?: string) {
  const main = path.join(SERVER_ROOT, 'dist', 'src', 'main.js');
  const child = shell
    ? spawn('bash', ['-c', `${shell}; exec "$0" "$1"`, process.execPath, main], {
        env,
        stdio: ['ignore', 'pipe', 'pipe'],
      })
    : spawn(process.execPath, [main], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  child.stdout.on('data', (d) => (out += d));
  child.stderr.on('data', (d) => (out += d));
  const url = await waitFor<string>('ready line', (done) => {
    child.stdout.on('data', () => {
      const m = ready.exec(out);
      if (m) done(m[1]);
    });
  });
  return { child, url, output: () => out };
}

export function testConfig(overrides: Record<string, unknown> = {}): GameConfig {
  return parseGameConfig({
    leaderboards: [
      { id: 1, property: 'score', order: 'desc', operator: 'best' },
      { id: 2, property: 'score', order: 'desc', operator: 'best', reset: 'daily' },
      { id: 3, property: 'level', order: 'desc', operator: 'set' },
      { id: 4, property: 'wins', order: 'desc', operator: 'incr', reset: 'weekly' },
      { id: 5, property: 'time', order: 'asc', operator: 'best' },
    ],
    publicProperties: ['name'],
    // Tests send bursts; the limiter has its own test.
    rateLimits: {
      session: { perSecond: 100, burst: 100 },
      write: { perSecond: 1000, burst: 1000 },
      query: { perSecond: 1000, burst: 1000 },
    },
    ...overrides,
  });
}

/** Lines as "level message {fields}", for searching. */
export class MemoryLog implements Logger {
  readonly lines: string[] = [];
  private add(level: string, msg: string, fields?: LogFields) {
    this.lines.push(`${level} ${msg}${fields ? ` ${JSON.stringify(fields)}` : ''}`);
  }
  info(msg: string, fields?: LogFields) {
    this.add('info', msg, fields);
  }
  warn(msg: string, fields?: LogFields) {
    this.add('warn', msg, fields);
  }
  error(msg: string, fields?: LogFields) {
    this.add('error', msg, fields);
  }
}

/** A clock the tests move by hand; it starts on a Monday, 12:00 UTC. */
export class TestClock {
  t = Date.UTC(2031, 2, 10, 12, 0, 0);
  now = () => this.t;
  advance(ms: number) {
    this.t += ms;
  }
}

export interface TestServer extends RunningServer {
  engine: EngineName;
  log: MemoryLog;
  clock: TestClock;
  dataDir: string;
  prefix: string;
  remoteConfigFile: string;
}

export interface ServerSetup {
  engine: EngineName;
  config?: GameConfig;
  /** Share one store between nodes: same prefix (Redis) or same folder (SQLite). */
  prefix?: string;
  dataDir?: string;
  clock?: TestClock;
  tls?: { cert: string; key: string };
  dropSummaryMs?: number;
  loadLogMs?: number;
  /** How often the node settles rate spending through the store (a background write). */
  rateShareMs?: number;
  /** A Redis of the test's own instead of the engine's shared one. */
  redisUrl?: string;
  redisCommandTimeoutMs?: number;
  redisDurability?: Durability;
  /** The console's password; the CONSOLE_TOKEN setting when not given. */
  consoleToken?: string;
  /** A loopback port of the test's choosing (a server started again where it was); else any free one. */
  port?: number;
}

const madeDirs: string[] = [];
process.on('exit', () => {
  for (const d of madeDirs) fs.rmSync(d, { recursive: true, force: true });
});

/** A fresh folder, removed when the test process ends. */
export function tempDir(label: string): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `th-${label}-`));
  madeDirs.push(dir);
  return dir;
}

async function freePort(): Promise<number> {
  const s = net.createServer();
  await new Promise<void>((resolve) => s.listen(0, '127.0.0.1', resolve));
  const port = (s.address() as net.AddressInfo).port;
  await new Promise((resolve) => s.close(resolve));
  return port;
}

/**
 * A Redis of a test's own on loopback, for tests that stop it (the shared one serves the other
 * test files meanwhile). `cluster`: a one-node cluster holding every slot, enough for the cluster
 * client's ways. `replicaOf`: a replica of that Redis, answering once it holds the master's data.
 */
export async function ownRedis(
  cluster: boolean,
  replicaOf?: string,
): Promise<{ url: string; proc: ChildProcess }> {
  const port = await freePort();
  const dir = tempDir('redis');
  const args = ['--port', String(port), '--bind', '127.0.0.1', '--save', '', '--appendonly', 'no'];
  if (cluster) {
    args.push('--cluster-enabled', 'yes', '--cluster-config-file', 'nodes.conf');
    // A node that has met no other names no address of its own in CLUSTER SLOTS.
    args.push('--cluster-announce-ip', '127.0.0.1');
  }
  if (replicaOf) {
    const master = new URL(replicaOf);
    args.push('--replicaof', master.hostname, master.port);
  }
  const proc = spawn('redis-server', [...args, '--dir', dir], { stdio: 'ignore' });
  const admin = new Redis(port, '127.0.0.1', {
    retryStrategy: () => 20,
    maxRetriesPerRequest: null,
  });
  admin.on('error', () => {});
  const until = async (what: string, done: () => Promise<boolean>) => {
    const deadline = Date.now() + 10 * WAIT_MS;
    while (!(await done())) {
      if (Date.now() > deadline) throw new Error(`own Redis: ${what}`);
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
  };
  try {
    await admin.ping();
    if (cluster) {
      await admin.call('CLUSTER', 'ADDSLOTSRANGE', '0', '16383');
      // A new master serves its slots about two seconds after it starts.
      await until('no cluster', async () =>
        String(await admin.call('CLUSTER', 'INFO')).includes('cluster_state:ok'),
      );
    }
    if (replicaOf) {
      await until('no link to the master', async () =>
        (await admin.info('replication')).includes('master_link_status:up'),
      );
    }
  } finally {
    admin.disconnect();
  }
  return { url: `redis://127.0.0.1:${port}`, proc };
}

export async function startTestServer(setup: ServerSetup): Promise<TestServer> {
  const log = new MemoryLog();
  const clock = setup.clock ?? new TestClock();
  const dataDir = setup.dataDir ?? tempDir('data');
  const prefix = setup.prefix ?? `t${crypto.randomBytes(4).toString('hex')}:`;
  const remoteConfigFile = path.join(dataDir, 'remote-config.json');
  if (!fs.existsSync(remoteConfigFile)) {
    fs.copyFileSync(path.join(SERVER_ROOT, 'config', 'remote-config.json'), remoteConfigFile);
  }
  const server = await startServer({
    config: setup.config ?? testConfig(),
    host: '127.0.0.1',
    port: setup.port ?? 0,
    dataDir,
    redisUrl:
      setup.engine === 'sqlite'
        ? undefined
        : (setup.redisUrl ?? { redis: REDIS_URL, cluster: REDIS_CLUSTER_URL }[setup.engine]),
    redisCommandTimeoutMs: setup.redisCommandTimeoutMs,
    redisDurability: setup.redisDurability,
    redisCluster: setup.engine === 'cluster',
    redisPrefix: prefix,
    remoteConfigFile,
    tls: setup.tls,
    dropSummaryMs: setup.dropSummaryMs,
    loadLogMs: setup.loadLogMs,
    rateShareMs: setup.rateShareMs,
    consoleToken: setup.consoleToken,
    log,
    clock: clock.now,
  });
  return { ...server, engine: setup.engine, log, clock, dataDir, prefix, remoteConfigFile };
}

interface Received {
  event: string;
  data: any;
}

/** A test client: records everything the server sends and lets a test wait for one event. */
export class Client {
  readonly socket: Socket;
  private readonly inbox: Received[] = [];
  private waiters: { event: string; resolve: (r: Received) => void }[] = [];
  userId = '';
  token = '';

  constructor(url: string, opts: Record<string, unknown> = {}) {
    this.socket = connect(url, {
      transports: ['websocket'],
      reconnection: false,
      forceNew: true,
      timeout: WAIT_MS,
      ...opts,
    });
    this.socket.onAny((event: string, data: unknown) => {
      const r = { event, data };
      const i = this.waiters.findIndex((w) => w.event === event);
      if (i >= 0) {
        const [w] = this.waiters.splice(i, 1);
        w.resolve(r);
      } else {
        this.inbox.push(r);
      }
    });
  }

  static async open(url: string, opts: Record<string, unknown> = {}): Promise<Client> {
    const c = new Client(url, opts);
    await new Promise<void>((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error('connect timed out')), WAIT_MS);
      c.socket.once('connect', () => {
        clearTimeout(timer);
        resolve();
      });
      c.socket.once('connect_error', (err) => {
        clearTimeout(timer);
        reject(err);
      });
    });
    return c;
  }

  emit(event: string, ...args: unknown[]): void {
    this.socket.emit(event, ...args);
  }

  /** The next `event` from the server (already received or yet to come). */
  next(event: string, ms = WAIT_MS): Promise<any> {
    const i = this.inbox.findIndex((r) => r.event === event);
    if (i >= 0) return Promise.resolve(this.inbox.splice(i, 1)[0].data);
    return new Promise((resolve, reject) => {
      const waiter = {
        event,
        resolve: (r: Received) => {
          clearTimeout(timer);
          resolve(r.data);
        },
      };
      const timer = setTimeout(() => {
        this.waiters = this.waiters.filter((w) => w !== waiter);
        reject(new Error(`no "${event}" within ${ms} ms`));
      }, ms);
      this.waiters.push(waiter);
    });
  }

  /** Events of this name received so far and not yet taken. */
  take(event: string): any[] {
    const out = this.inbox.filter((r) => r.event === event).map((r) => r.data);
    for (let i = this.inbox.length - 1; i >= 0; i--) {
      if (this.inbox[i].event === event) this.inbox.splice(i, 1);
    }
    return out;
  }

  /** Request and reply in one; the reply is the next event of `replyEvent`. */
  async ask(event: string, record: unknown, replyEvent = event): Promise<any> {
    const reply = this.next(replyEvent);
    this.emit(event, record);
    return reply;
  }

  /**
   * Waits until the server has handled everything sent before: records are handled in order per
   * socket, so the reply to a cheap query marks the point.
   */
  async settle(): Promise<void> {
    await this.ask('user_info', { userId: null, properties: null });
  }

  async init(overrides: Record<string, unknown> = {}): Promise<any> {
    const reply = await this.ask(
      'init_session',
      initRecord({ accessToken: this.token || null, ...overrides }),
    );
    this.userId = reply.userInfo.id;
    this.token = reply.accessToken;
    return reply;
  }

  close(): void {
    this.socket.disconnect();
  }
}

/** What a client tells about itself, for tests that call the storage engines directly. */
export const DEVICE: DeviceInfo = {
  platform: 4,
  version: 3,
  timeZone: null,
  advertId: null,
  packageName: null,
  launchCount: 1,
  remoteConfigId: 0,
};

export function initRecord(overrides: Record<string, unknown> = {}) {
  return {
    accessToken: null,
    platform: 4,
    version: 3,
    timeZone: 'Europe/Paris',
    advertId: null,
    remoteConfigId: 0,
    launchCount: 1,
    packageName: 'com.tovren.towerhero',
    appId: 42,
    properties: null,
    ...overrides,
  };
}

/** A connected, handshaken client. */
export async function player(
  server: { url: string },
  props: Record<string, string> = {},
): Promise<Client> {
  const c = await Client.open(server.url);
  await c.init();
  if (Object.keys(props).length > 0) {
    c.emit('update_property', { keyValues: props, properties: null });
    await c.settle();
  }
  return c;
}

/** Rows the server appended for "log" events, straight from the store. */
export async function storedLogs(server: TestServer): Promise<Record<string, string>[]> {
  if (server.storage.kind === 'sqlite') {
    const db = new Database(path.join(server.dataDir, 'towerhero.sqlite'), { readonly: true });
    try {
      const rows = db.prepare('SELECT fields FROM logs ORDER BY id').all() as { fields: string }[];
      return rows.map((r) => JSON.parse(r.fields));
    } finally {
      db.close();
    }
  }
  const r = redisOf(server.engine);
  try {
    const rows = await r.xrange(`${server.prefix}log`, '-', '+');
    return rows.map(([, fields]) => JSON.parse(fields[fields.indexOf('fields') + 1]));
  } finally {
    r.disconnect();
  }
}

/** Everything the store holds, as text, for searching it for things it must not hold. */
export async function storeDump(server: TestServer): Promise<string> {
  if (server.storage.kind === 'sqlite') {
    const files = fs.readdirSync(server.dataDir).filter((f) => f.startsWith('towerhero.sqlite'));
    return files.map((f) => fs.readFileSync(path.join(server.dataDir, f), 'latin1')).join('\n');
  }
  const r = redisOf(server.engine);
  try {
    if (r instanceof Cluster && r.status !== 'ready')
      await new Promise((ok) => r.once('ready', ok));
    const nodes = r instanceof Cluster ? r.nodes('master') : [r];
    const keys = (await Promise.all(nodes.map((n) => n.keys(`${server.prefix}*`)))).flat().sort();
    const parts: string[] = [...keys];
    for (const k of keys) {
      const type = await r.type(k);
      if (type === 'hash') parts.push(JSON.stringify(await r.hgetall(k)));
      if (type === 'zset') parts.push(JSON.stringify(await r.zrange(k, 0, -1)));
      if (type === 'stream') parts.push(JSON.stringify(await r.xrange(k, '-', '+')));
    }
    return parts.join('\n');
  } finally {
    r.disconnect();
  }
}
