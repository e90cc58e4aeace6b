/**
 * Memory per connection on one node: PLAYERS players of the official Socket.IO client (in
 * PROCS client processes, test/cluster/clients.ts) connect to one SQLite node on loopback over
 * RAMP seconds, then each sends a record every 2 s and a rank query every 10 s for STEADY
 * seconds. The node's resident size and heap in use (its /stats) are read before the players
 * come and every 5 s after the ramp; the table gives the highest, the cost per player from it,
 * and the players' connect and reply percentiles.
 *
 *   node dist/bench/memory.js [--players N] [--procs P] [--ramp S] [--steady S] [--limit-mb MB]
 *
 * Exits 1 when a player never got a session or the node's resident size went past LIMIT-MB.
 * MEMORY_KEEP=1 keeps the node's folder (its log) in the system's temp folder.
 */
import { spawn } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { SERVER_ROOT } from '../src/config';
import { COUNTING_BOARD, type ClientReport } from '../test/cluster/clients';
import { Samples, arg } from './stats';

const sleep = (ms: number) => new Promise((r) => setTimeout(r, ms));

interface Figures {
  connections: number;
  memoryMB: { rss: number; heapUsed: number };
}

async function main(): Promise<boolean> {
  const players = Math.round(arg('players', 10000, 15000));
  const procs = Math.round(arg('procs', 8, 32));
  const rampS = arg('ramp', 40, 600);
  const steadyS = arg('steady', 60, 600);
  const limitMB = arg('limit-mb', 1024, 1e6);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-memory-'));
  const config = JSON.parse(
    fs.readFileSync(path.join(SERVER_ROOT, 'config', 'server.json'), 'utf8'),
  );
  // One loopback address plays every player: the caps meant for one address of the public stay
  // out of the way; the per-player rates are the shipped ones.
  config.abuseLimits = { newPlayersPerAddress: { perSecond: 1000000, burst: 1000000 } };
  config.limits = { ...config.limits, connectionsPerAddress: 0 };
  config.leaderboards.push(COUNTING_BOARD);
  fs.writeFileSync(path.join(dir, 'server.json'), JSON.stringify(config));
  const portFile = path.join(dir, 'port');
  const node = spawn(process.execPath, [path.join(SERVER_ROOT, 'dist', 'src', 'main.js')], {
    env: {
      ...process.env,
      HOST: '127.0.0.1',
      PORT: '0',
      PORT_FILE: portFile,
      DATA_DIR: dir,
      SERVER_CONFIG: path.join(dir, 'server.json'),
      CONSOLE_TOKEN: crypto.randomBytes(18).toString('base64url'),
      WEB_DIR: path.join(dir, 'no-web'),
      REDIS_URL: '',
    },
    stdio: ['ignore', 'ignore', fs.openSync(path.join(dir, 'server.log'), 'a')],
  });
  try {
    for (let i = 0; !fs.existsSync(portFile); i++) {
      if (i > 400 || node.exitCode !== null) throw new Error('the node did not start');
      await sleep(50);
    }
    const url = `http://127.0.0.1:${Number(fs.readFileSync(portFile, 'utf8'))}`;
    const figures = async (): Promise<Figures | undefined> => {
      try {
        const r = await fetch(`${url}/stats`, { signal: AbortSignal.timeout(5000) });
        return (await r.json()) as Figures;
      } catch {
        return undefined;
      }
    };
    const idle = (await figures())!;
    const clients = Array.from({ length: procs }, (_, k) => {
      const out = path.join(dir, `client${k}.json`);
      const child = spawn(
        process.execPath,
        [
          path.join(SERVER_ROOT, 'dist', 'test', 'cluster', 'clients.js'),
          ...['--url', url, '--out', out, '--seconds', String(rampS + steadyS)],
          ...['--clients', String(Math.floor((players + procs - 1 - k) / procs))],
          ...['--interval-ms', '2000', '--rank-every', '5', '--ramp-ms', String(rampS * 1000)],
          ...['--record', 'score'],
        ],
        { stdio: ['ignore', 'ignore', 'inherit'] },
      );
      return { out, done: new Promise<number | null>((r) => child.once('exit', r)) };
    });
    await sleep(rampS * 1000 + 5000);
    let top = { connections: 0, rss: 0, heap: 0 };
    for (let t = rampS + 5; t < rampS + steadyS - 5; t += 5) {
      const f = await figures();
      console.error(
        f
          ? `${t} s: ${f.connections} players, rss ${f.memoryMB.rss} MB, heap ${f.memoryMB.heapUsed} MB`
          : `${t} s: no figures within 5 s`,
      );
      if (f) {
        top = {
          connections: Math.max(top.connections, f.connections),
          rss: Math.max(top.rss, f.memoryMB.rss),
          heap: Math.max(top.heap, f.memoryMB.heapUsed),
        };
      }
      await sleep(5000);
    }
    const codes = await Promise.all(clients.map((c) => c.done));
    const reports: ClientReport[] = clients
      .filter((_, k) => codes[k] === 0)
      .map((c) => JSON.parse(fs.readFileSync(c.out, 'utf8')));
    const connect = new Samples();
    const reply = new Samples();
    let sessions = 0;
    const errors: Record<string, number> = {};
    for (const r of reports) {
      sessions += r.sessions;
      r.connectMs.forEach((v) => connect.add(v));
      r.replyMs.forEach((v) => reply.add(v));
      for (const [k, v] of Object.entries(r.errors)) errors[k] = (errors[k] ?? 0) + v;
      for (const [k, v] of Object.entries(r.reasons)) errors[k] = (errors[k] ?? 0) + v;
    }
    const perKB = ((top.rss - idle.memoryMB.rss) * 1024) / Math.max(1, top.connections);
    const rows: [string, string][] = [
      ['players, sessions', `${players}, ${sessions}`],
      ['connect over, then load for', `${rampS} s, ${steadyS} s`],
      ['node connections at most', String(top.connections)],
      ['node rss idle / at most', `${idle.memoryMB.rss} / ${top.rss} MB`],
      ['node heap in use idle / at most', `${idle.memoryMB.heapUsed} / ${top.heap} MB`],
      ['rss per player', `${perKB.toFixed(1)} KB`],
      ['connect p50 / p99', `${connect.percentile(50)} / ${connect.percentile(99)} ms`],
      ['reply p50 / p99', `${reply.percentile(50)} / ${reply.percentile(99)} ms`],
      [
        'errors, lost connections',
        Object.entries(errors)
          .map(([k, v]) => `${v} ${k}`)
          .join(', ') || '0',
      ],
      ['load average, cores', `${os.loadavg()[0].toFixed(1)}, ${os.cpus().length}`],
    ];
    for (const [k, v] of rows) console.log(`${k.padEnd(32)} ${v}`);
    return sessions === players && codes.every((c) => c === 0) && top.rss <= limitMB;
  } finally {
    node.kill('SIGTERM');
    await new Promise((r) => (node.exitCode !== null ? r(null) : node.once('exit', r)));
    if (!process.env.MEMORY_KEEP) fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().then(
  (ok) => process.exit(ok ? 0 : 1),
  (err) => {
    console.error(err);
    process.exit(1);
  },
);
