/**
 * Load test on loopback. N clients (the official Socket.IO client, spread over several client
 * processes so that the clients are not what limits the run) each connect and shake hands, then at
 * a fixed rate send a property update followed by a rank query (one "pair"), a top-10 query every
 * fifth pair and a game-session report every ten seconds, for a given time. The server runs as its
 * own process (or WORKERS processes behind the Redis adapter). Bounded in clients, rate and time.
 *
 *   node dist/bench/load.js [--engine sqlite|redis] [--clients N] [--rate PAIRS_PER_S]
 *       [--duration S] [--ramp S] [--procs P] [--workers W] [--shed MS]   (redis: REDIS_URL)
 *
 * Prints one table: connect (attempt to "init_session" reply), pair, top-10 and game-session
 * latency percentiles, answered events per second, the server's event-loop delay and memory, and
 * errors (server_error answers, replies that never came, failed connects).
 */
import { ChildProcess, execFile, spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { monitorEventLoopDelay } from 'node:perf_hooks';
import { io, Socket } from 'socket.io-client';
import { SERVER_ROOT } from '../src/config';
import { Samples, arg, text } from './stats';

const REPLY_MS = 10000;
const now = () => performance.timeOrigin + performance.now();

interface Job {
  url: string;
  clients: number;
  /** This process's clients are `first`.. of `total`, whose connects spread over the ramp. */
  first: number;
  total: number;
  /** Wall-clock ms at which the first client attempts to connect. */
  startAt: number;
  rampMs: number;
  rate: number;
  durationMs: number;
}

interface Result {
  connect: number[];
  /** Attempt to Socket.IO's "connect" (TCP, WebSocket upgrade and Socket.IO open). */
  opened: number[];
  /** This client process's own event-loop delay over the run: p99 and max, ms. */
  loop: { p99Ms: number; maxMs: number };
  pair: number[];
  top: number[];
  session: number[];
  answered: number;
  errors: Record<string, number>;
}

// ---- client process ----

function runClients(job: Job): Promise<Result> {
  const res: Result = {
    connect: [],
    opened: [],
    loop: { p99Ms: 0, maxMs: 0 },
    pair: [],
    top: [],
    session: [],
    answered: 0,
    errors: {},
  };
  // A client process that runs late delays its own connects: that would be the bench's wait, not
  // the server's.
  const loopDelay = monitorEventLoopDelay({ resolution: 10 });
  loopDelay.enable();
  const fail = (what: string) => (res.errors[what] = (res.errors[what] ?? 0) + 1);
  const sockets: Socket[] = [];
  const timers: NodeJS.Timeout[] = [];
  let pending = 0;
  let stopping = false;

  const one = (i: number) =>
    new Promise<void>((resolve) => {
      const attempt = now();
      const s = io(job.url, { transports: ['websocket'], reconnection: false, forceNew: true });
      sockets.push(s);
      const waits: Record<string, number[]> = { my_rank: [], leader_board: [], game_session: [] };
      const give = setTimeout(() => {
        fail('connect timed out');
        s.disconnect();
        resolve();
      }, REPLY_MS);
      s.on('connect_error', () => {
        clearTimeout(give);
        fail('connect refused');
        resolve();
      });
      s.on('disconnect', (why) => {
        if (!stopping) fail(`disconnected (${why})`);
      });
      s.on('server_error', (e: { event: string; error: string }) => {
        fail(`${e.event}: ${e.error}`);
        // A refused query is answered by this instead of its reply.
        if (waits[e.event]?.shift() !== undefined) pending--;
      });
      const answered = (event: string, into: number[]) =>
        s.on(event, () => {
          const t = waits[event].shift();
          if (t === undefined) return;
          pending--;
          res.answered++;
          into.push(now() - t);
        });
      answered('my_rank', res.pair);
      answered('leader_board', res.top);
      answered('game_session', res.session);
      const send = (event: string, record: unknown, wait?: string) => {
        if (wait) {
          waits[wait].push(now());
          pending++;
        }
        s.emit(event, record);
      };
      s.once('connect', () => {
        res.opened.push(now() - attempt);
        s.once('init_session', () => {
          clearTimeout(give);
          res.connect.push(now() - attempt);
          res.answered++;
          const period = 1000 / job.rate;
          const end = now() + job.durationMs;
          let n = 0;
          let sessionId: string | null = null;
          s.on('game_session', (r: { id: string }) => (sessionId = r.id));
          const tick = () => {
            if (now() >= end || stopping) return;
            n++;
            // The update goes unanswered by design; its cost shows in the rank query behind it.
            s.emit('update_property', {
              keyValues: {
                score: String(Math.floor(Math.random() * 1e6)),
                name: `p${job.first + i}`,
              },
              properties: ['name'],
            });
            res.answered++;
            send(
              'my_rank',
              { leaderBoardId: 1, above: 2, below: 2, properties: ['name'] },
              'my_rank',
            );
            if (n % 5 === 0) {
              send(
                'leader_board',
                { leaderBoardId: 1, from: 1, to: 10, properties: ['name'] },
                'leader_board',
              );
            }
            if (n % Math.max(1, Math.round(job.rate * 10)) === 1) {
              send(
                'game_session',
                { sessionTime: n / job.rate, launchCount: 1, sessionId, actions: [] },
                'game_session',
              );
            }
          };
          // A random phase, so that the clients do not all send in the same millisecond.
          timers.push(
            setTimeout(() => {
              tick();
              timers.push(setInterval(tick, period));
            }, Math.random() * period),
          );
          resolve();
        });
        s.emit('init_session', HANDSHAKE);
      });
    });

  return new Promise((done) => {
    const started: Promise<void>[] = [];
    for (let i = 0; i < job.clients; i++) {
      const at = job.startAt + (job.rampMs * (job.first + i)) / Math.max(1, job.total);
      started.push(new Promise((r) => setTimeout(() => one(i).then(r), Math.max(0, at - now()))));
    }
    void Promise.all(started).then(() => {
      const last = job.startAt + job.rampMs + job.durationMs;
      setTimeout(
        async () => {
          for (const t of timers) clearInterval(t);
          // Replies still in flight get a grace period, then count as lost.
          const grace = now() + 5000;
          while (pending > 0 && now() < grace) await new Promise((r) => setTimeout(r, 50));
          if (pending > 0) res.errors['no reply within 5 s of the end'] = pending;
          stopping = true;
          for (const s of sockets) s.disconnect();
          loopDelay.disable();
          const late = (ns: number) => Math.max(0, ns / 1e6 - 10);
          res.loop = { p99Ms: late(loopDelay.percentile(99)), maxMs: late(loopDelay.max) };
          done(res);
        },
        Math.max(0, last - now() + 1000),
      );
    });
  });
}

// ---- main process ----

const HANDSHAKE = {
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
};

/** A newcomer to the loaded node: connect, shake hands, leave. Milliseconds, or why it failed. */
function newcomer(url: string): Promise<number | string> {
  return new Promise((resolve) => {
    const attempt = now();
    const s = io(url, { transports: ['websocket'], reconnection: false, forceNew: true });
    const end = (r: number | string) => {
      clearTimeout(give);
      s.disconnect();
      resolve(r);
    };
    const give = setTimeout(() => end('newcomer timed out'), REPLY_MS);
    s.on('connect_error', () => end('newcomer refused'));
    s.once('init_session', () => end(now() - attempt));
    s.once('connect', () => s.emit('init_session', HANDSHAKE));
  });
}

/** `cmd args`, run under `taskset -c cpus` when cpus are given, so that a run can own its cores. */
function pinned(cpus: string, cmd: string, args: string[]): [string, string[]] {
  return cpus ? ['taskset', ['-c', cpus, cmd, ...args]] : [cmd, args];
}

/**
 * The listening socket's accept queue as the kernel reports it (`ss`: Recv-Q of a listener is the
 * connections that finished the TCP handshake and wait for the server to accept them).
 */
function acceptQueue(port: string): Promise<number | null> {
  return new Promise((resolve) => {
    execFile('ss', ['-ltnH', `sport = :${port}`], { timeout: 1000 }, (err, out) => {
      const q = err ? NaN : Number(out.trim().split(/\s+/)[1]);
      resolve(Number.isFinite(q) ? q : null);
    });
  });
}

/**
 * CPU seconds (user and system) spent so far by a process and every process under it (the
 * workers), from /proc; null where there is none. Ticks are the kernel's USER_HZ, 100 on Linux.
 */
function cpuSeconds(root: number): number | null {
  let entries: string[];
  try {
    entries = fs.readdirSync('/proc').filter((e) => /^\d+$/.test(e));
  } catch {
    return null;
  }
  const stats = new Map<number, { ppid: number; ticks: number }>();
  for (const e of entries) {
    try {
      const text = fs.readFileSync(`/proc/${e}/stat`, 'utf8');
      // The command name is in parentheses and may hold spaces: fields count from after it.
      const f = text.slice(text.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(e), { ppid: Number(f[1]), ticks: Number(f[11]) + Number(f[12]) });
    } catch {
      // Gone meanwhile.
    }
  }
  if (!stats.has(root)) return null;
  let ticks = 0;
  for (const [pid, st] of stats) {
    for (let p = pid, hops = 0; p > 1 && hops < 8; p = stats.get(p)?.ppid ?? 0, hops++) {
      if (p === root) {
        ticks += st.ticks;
        break;
      }
    }
  }
  return ticks / 100;
}

async function startServer(engine: string, workers: number, shedMs: number, cpus: string) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-load-'));
  const base = JSON.parse(fs.readFileSync(path.join(SERVER_ROOT, 'config', 'server.json'), 'utf8'));
  // Every client here is one busy player on one loopback address: per-socket and per-address
  // limits meant for the public would throttle the run itself. The node's budget of rank notices
  // is the server's own: it is no limit on any one player, and a node deployed runs with it.
  base.rateLimits = {
    session: { perSecond: 10, burst: 10 },
    write: { perSecond: 200, burst: 400 },
    query: { perSecond: 200, burst: 400 },
  };
  base.abuseLimits = { newPlayersPerAddress: { perSecond: 1000000, burst: 1000000 } };
  base.limits = { ...base.limits, connectionsPerAddress: 0 };
  if (shedMs > 0) base.limits.shedAboveLagMs = shedMs;
  fs.writeFileSync(path.join(dir, 'server.json'), JSON.stringify(base));
  // BENCH_SERVER_NODE_ARGS: options for the server's node only, e.g. "--cpu-prof".
  const nodeArgs = (process.env.BENCH_SERVER_NODE_ARGS ?? '').split(' ').filter(Boolean);
  const [cmd, args] = pinned(cpus, process.execPath, [
    ...nodeArgs,
    path.join(SERVER_ROOT, 'dist', 'src', 'main.js'),
  ]);
  const child = spawn(cmd, args, {
    env: {
      ...process.env,
      PORT: '0',
      HOST: '127.0.0.1',
      DATA_DIR: dir,
      PORT_FILE: path.join(dir, 'port'),
      SERVER_CONFIG: path.join(dir, 'server.json'),
      REDIS_URL: engine === 'redis' ? (process.env.REDIS_URL ?? '') : '',
      REDIS_PREFIX: `load${process.pid}:`,
      WORKERS: String(workers),
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const deadline = Date.now() + 20000;
  while (!fs.existsSync(path.join(dir, 'port'))) {
    if (Date.now() > deadline || child.exitCode !== null) {
      if (child.exitCode === null) child.kill('SIGKILL');
      fs.rmSync(dir, { recursive: true, force: true });
      throw new Error('server did not start');
    }
    await new Promise((r) => setTimeout(r, 20));
  }
  const port = fs.readFileSync(path.join(dir, 'port'), 'utf8').trim();
  return { child, port, url: `http://127.0.0.1:${port}`, dir };
}

interface Stats {
  connections: number;
  handshake: { count: number; sinceStart: { p50Ms: number; p99Ms: number; maxMs: number } };
  eventLoopDelay: { lastWindow: { p50Ms: number; p99Ms: number; maxMs: number } };
  memoryMB: { rss: number; heapUsed: number };
}

async function main(): Promise<boolean> {
  if (process.argv.includes('--client-proc')) {
    process.once('message', async (job: Job) => {
      const res = await runClients(job);
      process.send!(res, () => process.exit(0));
    });
    return false;
  }
  const engine = text('engine', 'sqlite');
  if (engine !== 'sqlite' && engine !== 'redis') throw new Error('--engine is sqlite or redis');
  if (engine === 'redis' && !process.env.REDIS_URL)
    throw new Error('--engine redis needs REDIS_URL');
  const clients = Math.round(arg('clients', 1000, 5000));
  const rate = arg('rate', 8, 50);
  const durationMs = arg('duration', 60, 300) * 1000;
  const rampMs = arg('ramp', 2, 60) * 1000;
  const procs = Math.round(arg('procs', Math.min(12, Math.ceil(clients / 100)), 16));
  const workers = Math.round(arg('workers', 1, 32));
  // --shed MS: the server sheds ordinary records while its loop is later than MS (0: never).
  const shedMs = process.argv.includes('--shed') ? Math.round(arg('shed', 50, 10000)) : 0;
  // --probe MS: one newcomer every MS while the load runs.
  const probeMs = Math.round(arg('probe', 200, 60000));
  if (workers > 1 && engine !== 'redis') throw new Error('--workers above 1 needs --engine redis');
  // --server-cpus 10 --client-cpus 11-14: taskset lists for the server and the client processes.
  const serverCpus = process.argv.includes('--server-cpus') ? text('server-cpus', '') : '';
  const clientCpus = process.argv.includes('--client-cpus') ? text('client-cpus', '') : '';

  // On a machine shared with other load runs the ephemeral ports can all be taken for a moment,
  // and the server's listen on port 0 fails: it is tried again a few times.
  let server: Awaited<ReturnType<typeof startServer>> | undefined;
  for (let attempt = 1; !server; attempt++) {
    try {
      server = await startServer(engine, workers, shedMs, serverCpus);
    } catch (err) {
      if (attempt >= 5) throw err;
      console.error(`[load] ${(err as Error).message}; trying again in 5 s`);
      await new Promise((r) => setTimeout(r, 5000));
    }
  }
  // Sampled often while clients connect: how many wait in the kernel for the server to accept.
  const queued: number[] = [];
  let sampleUntil = Infinity;
  const sampleQueue = setInterval(async () => {
    if (Date.now() > sampleUntil) return;
    const q = await acceptQueue(server.port);
    if (q !== null) queued.push(q);
  }, 100);
  const windows: (Stats & { at: number })[] = [];
  const poll = setInterval(async () => {
    try {
      const at = Date.now();
      windows.push({ ...((await (await fetch(`${server.url}/stats`)).json()) as Stats), at });
    } catch {
      // A server too busy to answer shows in the latencies.
    }
  }, 1000);
  const startAt = Date.now() + 500;
  sampleUntil = startAt + rampMs + 10000;
  // The server's CPU over the steady part of the run: how much of its cores the load takes.
  const cpu: { at: number; s: number }[] = [];
  const cpuMark = () => {
    const s = server.child.pid === undefined ? null : cpuSeconds(server.child.pid);
    if (s !== null) cpu.push({ at: Date.now(), s });
  };
  const cpuTimers = [
    setTimeout(cpuMark, startAt + rampMs + 5000 - Date.now()),
    setTimeout(cpuMark, startAt + rampMs + durationMs - Date.now()),
  ];
  // Once every client is in and the load is steady, newcomers arrive one at a time, as players
  // do: what one of them waits is what a loaded node makes a new player wait.
  const joined = new Samples();
  const joinErrors: Record<string, number> = {};
  const joins: Promise<void>[] = [];
  const probeFrom = startAt + rampMs + 5000;
  const probeUntil = startAt + rampMs + durationMs - 1000;
  const probe = setInterval(() => {
    const t = Date.now();
    if (t < probeFrom || t > probeUntil) return;
    joins.push(
      newcomer(server.url).then((r) => {
        if (typeof r === 'number') joined.add(r);
        else joinErrors[r] = (joinErrors[r] ?? 0) + 1;
      }),
    );
  }, probeMs);
  const per = Math.ceil(clients / procs);
  const children: ChildProcess[] = [];
  let results: Result[];
  try {
    results = await Promise.all(
      Array.from({ length: procs }, (_, p) => {
        const first = p * per;
        const n = Math.max(0, Math.min(per, clients - first));
        const [cmd, args] = pinned(clientCpus, process.execPath, [__filename, '--client-proc']);
        const child = spawn(cmd, args, { stdio: ['inherit', 'inherit', 'inherit', 'ipc'] });
        children.push(child);
        return new Promise<Result>((resolve, reject) => {
          child.once('message', (r: Result) => resolve(r));
          child.once('exit', (code) => code !== 0 && reject(new Error(`client process ${code}`)));
          child.send({
            url: server.url,
            clients: n,
            first,
            total: clients,
            startAt,
            rampMs,
            rate,
            durationMs,
          });
        });
      }),
    );
  } finally {
    clearInterval(poll);
    clearInterval(sampleQueue);
    clearInterval(probe);
    for (const t of cpuTimers) clearTimeout(t);
    await Promise.all(joins);
    for (const c of children) if (c.exitCode === null) c.kill();
    server.child.kill('SIGTERM');
    await new Promise((r) => server.child.once('exit', r));
    fs.rmSync(server.dir, { recursive: true, force: true });
  }

  const merged = (pick: (r: Result) => number[]) => {
    const s = new Samples();
    for (const r of results) for (const v of pick(r)) s.add(v);
    return s;
  };
  const errors: Record<string, number> = {};
  for (const r of [...results, { errors: joinErrors }]) {
    for (const [k, v] of Object.entries(r.errors)) errors[k] = (errors[k] ?? 0) + v;
  }
  const secs = durationMs / 1000;
  const answered = results.reduce((a, r) => a + r.answered, 0);
  // The server's own view, over the 5 s windows that fell inside the run (after the ramp).
  const busy = windows.filter(
    (w) => w.at >= startAt + rampMs + 5000 && w.at <= startAt + rampMs + durationMs,
  );
  const worst = (f: (s: Stats) => number) => Math.max(0, ...busy.map(f));
  const median = (f: (s: Stats) => number) => {
    const v = busy.map(f).sort((a, b) => a - b);
    return v.length ? v[Math.floor(v.length / 2)] : 0;
  };
  const f = (v: number) => (Number.isNaN(v) ? '-' : v.toFixed(1));
  const row = (name: string, n: string, perS: string, s: Samples | null, err = '') =>
    `| ${name.padEnd(34)} | ${n.padStart(8)} | ${perS.padStart(8)} | ${
      s
        ? [50, 95, 99, 100].map((p) => f(s.percentile(p)).padStart(7)).join(' | ')
        : ' '.repeat(7) + ' |         |         |        '
    } | ${err.padStart(6)} |`;
  const connect = merged((r) => r.connect);
  const opened = merged((r) => r.opened);
  const backlog = new Samples();
  for (const q of queued) backlog.add(q);
  const pair = merged((r) => r.pair);
  const top = merged((r) => r.top);
  const session = merged((r) => r.session);
  const errorCount = Object.values(errors).reduce((a, b) => a + b, 0);
  console.log(
    `\n[load] ${engine}, ${workers} server worker${workers > 1 ? 's' : ''}: ${clients} clients x ${rate} pairs/s for ${secs} s` +
      ` (connects spread over ${rampMs / 1000} s), ${procs} client processes, ${os.cpus().length} cores` +
      (shedMs > 0 ? `, shedding past ${shedMs} ms of loop delay` : ''),
  );
  console.log(
    `| ${'measure (ms unless said)'.padEnd(34)} | ${'n'.padStart(8)} | ${'per s'.padStart(8)} | ${'p50'.padStart(7)} | ${'p95'.padStart(7)} | ${'p99'.padStart(7)} | ${'max'.padStart(7)} | errors |`,
  );
  console.log(
    `|${'-'.repeat(36)}|${'-'.repeat(10)}|${'-'.repeat(10)}|${'-'.repeat(9)}|${'-'.repeat(9)}|${'-'.repeat(9)}|${'-'.repeat(9)}|--------|`,
  );
  console.log(
    row(
      'connect + init_session',
      String(connect.count),
      '',
      connect,
      String(clients - connect.count),
    ),
  );
  console.log(row('  of which: to Socket.IO connect', String(opened.count), '', opened));
  const joinFailed = Object.values(joinErrors).reduce((a, b) => a + b, 0);
  console.log(
    row(
      'newcomer under load: connect + init',
      String(joined.count),
      '',
      joined,
      String(joinFailed),
    ),
  );
  console.log(
    row(
      'update_property + my_rank (pair)',
      String(pair.count),
      (pair.count / secs).toFixed(0),
      pair,
    ),
  );
  console.log(row('leader_board top 10', String(top.count), (top.count / secs).toFixed(0), top));
  console.log(
    row('game_session', String(session.count), (session.count / secs).toFixed(0), session),
  );
  console.log(
    row(
      'all events answered or sent',
      String(answered),
      (answered / secs).toFixed(0),
      null,
      String(errorCount),
    ),
  );
  console.log(
    `| ${'server event-loop delay'.padEnd(34)} | ${String(busy.length).padStart(8)} |          | ${f(median((s) => s.eventLoopDelay.lastWindow.p50Ms)).padStart(7)} |         | ${f(worst((s) => s.eventLoopDelay.lastWindow.p99Ms)).padStart(7)} | ${f(worst((s) => s.eventLoopDelay.lastWindow.maxMs)).padStart(7)} |        |`,
  );
  // The 5 s windows that saw the connects: the ramp and what followed it up to ten seconds on.
  const ramp = windows.filter((w) => w.at >= startAt && w.at <= startAt + rampMs + 10000);
  const rampWorst = (f: (s: Stats) => number) => Math.max(0, ...ramp.map(f));
  console.log(
    `| ${'  from the first connect, 10 s'.padEnd(34)} | ${String(ramp.length).padStart(8)} |          |         |         | ${f(rampWorst((s) => s.eventLoopDelay.lastWindow.p99Ms)).padStart(7)} | ${f(rampWorst((s) => s.eventLoopDelay.lastWindow.maxMs)).padStart(7)} |        |`,
  );
  const shakes = windows.length > 0 ? windows[windows.length - 1].handshake : null;
  if (shakes) {
    const h = shakes.sinceStart;
    console.log(
      `| ${'server: accept to init_session reply'.padEnd(34)} | ${String(shakes.count).padStart(8)} |          | ${f(h.p50Ms).padStart(7)} |         | ${f(h.p99Ms).padStart(7)} | ${f(h.maxMs).padStart(7)} |        |`,
    );
  }
  console.log(row('accept queue, connections (ss)', String(backlog.count), '', backlog));
  const clientLoop = results.map((r) => r.loop);
  console.log(
    `| ${'client processes: loop delay'.padEnd(34)} | ${String(clientLoop.length).padStart(8)} |          |         |         | ${f(Math.max(0, ...clientLoop.map((l) => l.p99Ms))).padStart(7)} | ${f(Math.max(0, ...clientLoop.map((l) => l.maxMs))).padStart(7)} |        |`,
  );
  console.log(
    `| ${'server memory, MB (rss / heap)'.padEnd(34)} | ${String(busy.length).padStart(8)} |          | ${String(median((s) => s.memoryMB.rss)).padStart(7)} |         |         | ${(worst((s) => s.memoryMB.rss) + '/' + worst((s) => s.memoryMB.heapUsed)).padStart(7)} |        |`,
  );
  const share =
    cpu.length === 2 ? (100 * (cpu[1].s - cpu[0].s)) / ((cpu[1].at - cpu[0].at) / 1000) : NaN;
  if (cpu.length === 2) {
    console.log(
      `| ${'server CPU, % of one core (steady)'.padEnd(34)} | ${String(workers).padStart(8)} |          | ${share.toFixed(0).padStart(7)} |         |         |         |        |`,
    );
  }
  if (errorCount > 0) console.log(`errors: ${JSON.stringify(errors)}`);
  // --summary FILE: the run's main figures as JSON, for scripts/bench's table of layouts.
  if (process.argv.includes('--summary')) {
    const summary = {
      engine,
      workers,
      clients,
      sessions: connect.count,
      connectP99: connect.percentile(99),
      newcomerP99: joined.percentile(99),
      pairP50: pair.percentile(50),
      pairP99: pair.percentile(99),
      eventsPerS: answered / secs,
      loopP99: worst((s) => s.eventLoopDelay.lastWindow.p99Ms),
      cpuPercent: share,
      rssMB: worst((s) => s.memoryMB.rss),
      errors: errorCount,
    };
    fs.writeFileSync(text('summary', ''), JSON.stringify(summary));
  }
  return true;
}

main().then(
  (finished) => finished && process.exit(0),
  (err: Error) => {
    console.error(`[load] failed: ${err.message}`);
    process.exit(1);
  },
);
