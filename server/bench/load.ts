/**
 * Load test on loopback: N concurrent clients each do a handshake and then a fixed number of
 * rounds of a property update followed by a rank query and a top-10 query. The server runs as its
 * own process, so the clients here do not share its event loop. Bounded in count and in time.
 *
 *   node dist/bench/load.js [--clients N] [--rounds K] [--limit-s S]   (REDIS_URL: also Redis)
 */
import { ChildProcess, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { io, Socket } from 'socket.io-client';
import { SERVER_ROOT } from '../src/config';
import { Samples, elapsedMs } from './stats';

function arg(name: string, def: number): number {
  const i = process.argv.indexOf(`--${name}`);
  const v = i >= 0 ? Number(process.argv[i + 1]) : def;
  if (!Number.isFinite(v) || v <= 0) throw new Error(`bad --${name}`);
  return v;
}

const CLIENTS = Math.min(arg('clients', 100), 500);
const ROUNDS = Math.min(arg('rounds', 20), 1000);
const LIMIT_MS = Math.min(arg('limit-s', 60), 240) * 1000;
const REPLY_MS = 10000;

interface Started {
  child: ChildProcess;
  url: string;
  dir: string;
}

async function startServer(redisUrl: string | undefined): Promise<Started> {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-load-'));
  const base = JSON.parse(fs.readFileSync(path.join(SERVER_ROOT, 'config', 'server.json'), 'utf8'));
  // The clients here are few and busy; the production per-socket limits would throttle them.
  base.rateLimits = {
    session: { perSecond: 1000, burst: 1000 },
    write: { perSecond: 100000, burst: 100000 },
    query: { perSecond: 100000, burst: 100000 },
  };
  fs.writeFileSync(path.join(dir, 'server.json'), JSON.stringify(base));
  const child = spawn(process.execPath, [path.join(SERVER_ROOT, 'dist', 'src', 'main.js')], {
    env: {
      ...process.env,
      PORT: '0',
      HOST: '127.0.0.1',
      DATA_DIR: dir,
      PORT_FILE: path.join(dir, 'port'),
      SERVER_CONFIG: path.join(dir, 'server.json'),
      REDIS_URL: redisUrl ?? '',
      REDIS_PREFIX: `load${process.pid}:`,
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const deadline = Date.now() + 15000;
  while (!fs.existsSync(path.join(dir, 'port'))) {
    if (Date.now() > deadline || child.exitCode !== null) throw new Error('server did not start');
    await new Promise((r) => setTimeout(r, 20));
  }
  const port = fs.readFileSync(path.join(dir, 'port'), 'utf8').trim();
  return { child, url: `http://127.0.0.1:${port}`, dir };
}

function ask(s: Socket, event: string, record: unknown, reply = event): Promise<unknown> {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no ${reply}`)), REPLY_MS);
    s.once(reply, (data: unknown) => {
      clearTimeout(timer);
      resolve(data);
    });
    s.emit(event, record);
  });
}

function connect(url: string): Promise<Socket> {
  return new Promise((resolve, reject) => {
    const s = io(url, { transports: ['websocket'], reconnection: false, forceNew: true });
    const timer = setTimeout(() => reject(new Error('connect timed out')), REPLY_MS);
    s.once('connect', () => {
      clearTimeout(timer);
      resolve(s);
    });
    s.once('connect_error', reject);
  });
}

async function run(label: string, redisUrl?: string): Promise<void> {
  const server = await startServer(redisUrl);
  const handshake = new Samples();
  const update = new Samples();
  const top = new Samples();
  const sockets: Socket[] = [];
  const aborted = { yes: false };
  const guard = setTimeout(() => {
    aborted.yes = true;
  }, LIMIT_MS);
  const start = process.hrtime.bigint();
  try {
    await Promise.all(
      Array.from({ length: CLIENTS }, async (_, i) => {
        const t0 = process.hrtime.bigint();
        const s = await connect(server.url);
        sockets.push(s);
        await ask(s, 'init_session', {
          accessToken: null,
          platform: 4,
          version: 1,
          timeZone: 'UTC',
          advertId: null,
          remoteConfigId: 0,
          launchCount: 1,
          packageName: 'bench',
          appId: 1,
          properties: ['name'],
        });
        handshake.add(elapsedMs(t0));
        for (let r = 0; r < ROUNDS && !aborted.yes; r++) {
          // Write, then read one's own new rank: the round trip a player sees after a level.
          const t1 = process.hrtime.bigint();
          s.emit('update_property', {
            keyValues: { score: String(Math.floor(Math.random() * 100000)), name: `p${i}` },
            properties: ['name'],
          });
          await ask(s, 'my_rank', { leaderBoardId: 1, above: 2, below: 2, properties: ['name'] });
          update.add(elapsedMs(t1));
          const t2 = process.hrtime.bigint();
          await ask(s, 'leader_board', { leaderBoardId: 1, from: 1, to: 10, properties: ['name'] });
          top.add(elapsedMs(t2));
        }
      }),
    );
  } finally {
    clearTimeout(guard);
    const wall = elapsedMs(start);
    for (const s of sockets) s.disconnect();
    server.child.kill('SIGTERM');
    await new Promise((r) => server.child.once('exit', r));
    fs.rmSync(server.dir, { recursive: true, force: true });
    const ops = handshake.count + update.count + top.count;
    console.log(
      `\n[load] ${label}: ${CLIENTS} clients x ${ROUNDS} rounds${aborted.yes ? ' (time limit hit)' : ''}`,
    );
    console.log(`  handshake           ${handshake.summary()}`);
    console.log(`  update + my_rank    ${update.summary()}`);
    console.log(`  leader_board top 10 ${top.summary()}`);
    console.log(
      `  ${ops} round trips in ${(wall / 1000).toFixed(2)} s = ${(ops / (wall / 1000)).toFixed(0)} per s`,
    );
  }
}

async function main() {
  await run('sqlite');
  if (process.env.REDIS_URL) await run('redis', process.env.REDIS_URL);
  else console.log('\n[load] redis: skipped (REDIS_URL not set)');
}

main().then(
  () => process.exit(0),
  (err: Error) => {
    console.error(`[load] failed: ${err.message}`);
    process.exit(1);
  },
);
