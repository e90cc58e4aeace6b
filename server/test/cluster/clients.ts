/**
 * One client host's players for the cluster scenarios (scripts/cluster): official Socket.IO
 * clients through the proxy, each adding 1 to a counting property four times a second, and a
 * count of every write the server acknowledged. The server handles a socket's records in order,
 * so the answer to the `user_info` sent right behind a write acknowledges it, unless a
 * `server_error` for the write came first. At the end the counters are read back from Redis:
 * what is stored must be at least what was acknowledged (nothing lost) and at most that plus the
 * writes whose fate the player never heard (nothing applied twice).
 */
import fs from 'node:fs';
import { Cluster } from 'ioredis';
import { io, Socket } from 'socket.io-client';

interface Args {
  url: string;
  clients: number;
  seconds: number;
  redis: string;
  out: string;
  prefix: string;
  intervalMs: number;
}

function parseArgs(argv: string[]): Args {
  const a: Record<string, string> = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad ${argv[i]}`);
    a[argv[i].slice(2)] = argv[i + 1];
  }
  const num = (k: string, d: number, max: number) => {
    const n = a[k] === undefined ? d : Number(a[k]);
    if (!Number.isInteger(n) || n < 1 || n > max) throw new Error(`bad --${k}`);
    return n;
  };
  if (!a.url || !a.redis || !a.out) throw new Error('needs --url, --redis and --out');
  return {
    url: a.url,
    redis: a.redis,
    out: a.out,
    prefix: a.prefix ?? 'th:',
    clients: num('clients', 10, 20000),
    seconds: num('seconds', 10, 3600),
    intervalMs: num('interval-ms', 250, 60000),
  };
}

/** What one player's writes came to. */
interface Tally {
  acked: number;
  doubt: number;
}

export interface ClientReport {
  clients: number;
  sessions: number;
  connectMs: number[];
  replyMs: number[];
  acked: number;
  doubt: number;
  busy: number;
  stored: number;
  lost: number;
  twice: number;
  disconnects: number;
  /** Each lost connection: when it went and when the player had a session again. */
  recoveries: { down: number; back: number }[];
  unrecovered: number;
  errors: Record<string, number>;
  /** Why connections were lost, as the client tells it. */
  reasons: Record<string, number>;
}

// Longer than a pair can take while Redis fails over: each record may wait out a command timeout
// and a few seconds of retries.
const PENDING_TIMEOUT_MS = 15000;
const DRAIN_MS = PENDING_TIMEOUT_MS;

function initRecord(token: string | null) {
  return {
    accessToken: token,
    platform: 4,
    version: 3,
    timeZone: 'UTC',
    advertId: null,
    remoteConfigId: 0,
    launchCount: 1,
    packageName: 'com.tovren.towerhero',
    appId: 1,
    properties: null,
  };
}

class Player {
  readonly socket: Socket;
  token: string | null = null;
  userId: string | null = null;
  ready = false;
  pending: { sent: number; failed?: string; timer: NodeJS.Timeout } | undefined;
  downAt: number | undefined;
  private readonly startedAt = Date.now();

  constructor(
    url: string,
    private readonly r: ClientReport,
    private readonly tallies: Map<string, Tally>,
  ) {
    this.socket = io(url, {
      transports: ['websocket'],
      reconnectionDelay: 100,
      reconnectionDelayMax: 1000,
      randomizationFactor: 0.5,
      timeout: 3000,
    });
    this.socket.on('connect', () => this.socket.emit('init_session', initRecord(this.token)));
    this.socket.on('init_session', (reply: any) => this.onSession(reply));
    this.socket.on('user_info', () => this.settle());
    this.socket.on('server_error', (e: any) => this.onError(e));
    this.socket.on('disconnect', (reason) => {
      this.ready = false;
      this.r.disconnects++;
      this.r.reasons[reason] = (this.r.reasons[reason] ?? 0) + 1;
      this.downAt ??= Date.now();
      this.resolve(true);
      // A disconnect the server asked for is not retried by the client on its own.
      if (reason === 'io server disconnect') this.socket.connect();
    });
  }

  private tally(): Tally {
    let t = this.tallies.get(this.userId!);
    if (!t) this.tallies.set(this.userId!, (t = { acked: 0, doubt: 0 }));
    return t;
  }

  private onSession(reply: any) {
    const id = reply?.userInfo?.id;
    if (typeof id !== 'string') return;
    if (this.userId === null) {
      this.r.sessions++;
      this.r.connectMs.push(Date.now() - this.startedAt);
    }
    this.userId = id;
    this.token = reply.accessToken;
    if (this.downAt !== undefined) {
      this.r.recoveries.push({ down: this.downAt, back: Date.now() });
      this.downAt = undefined;
    }
    this.ready = true;
  }

  private onError(e: any) {
    const code = String(e?.error);
    this.r.errors[code] = (this.r.errors[code] ?? 0) + 1;
    if (e?.event === 'init_session') {
      setTimeout(() => {
        if (this.socket.connected) this.socket.emit('init_session', initRecord(this.token));
      }, 300);
    } else if (e?.event === 'update_property' && this.pending) {
      this.pending.failed = code;
      if (code === 'busy') this.r.busy++;
    } else if (e?.event === 'user_info') {
      this.settle();
    }
  }

  /** The answer behind a write has come: it was stored, unless refused first. */
  private settle() {
    const p = this.pending;
    if (!p) return;
    this.r.replyMs.push(Date.now() - p.sent);
    this.resolve(p.failed !== undefined);
  }

  private resolve(doubtful: boolean) {
    const p = this.pending;
    if (!p) return;
    clearTimeout(p.timer);
    this.pending = undefined;
    if (doubtful) this.tally().doubt++;
    else this.tally().acked++;
  }

  write() {
    if (!this.ready || this.pending) return;
    this.pending = {
      sent: Date.now(),
      // Never answered: its fate is unknown, and a late answer must not count, so the
      // connection is made anew.
      timer: setTimeout(() => {
        this.resolve(true);
        this.r.reasons['no answer'] = (this.r.reasons['no answer'] ?? 0) + 1;
        this.socket.disconnect().connect();
      }, PENDING_TIMEOUT_MS),
    };
    this.socket.emit('update_property', { keyValues: { taps: '1' }, properties: null });
    this.socket.emit('user_info', { userId: null, properties: ['taps'] });
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const r: ClientReport = {
    clients: args.clients,
    sessions: 0,
    connectMs: [],
    replyMs: [],
    acked: 0,
    doubt: 0,
    busy: 0,
    stored: 0,
    lost: 0,
    twice: 0,
    disconnects: 0,
    recoveries: [],
    unrecovered: 0,
    errors: {},
    reasons: {},
  };
  const tallies = new Map<string, Tally>();
  const players: Player[] = [];
  const rampMs = Math.min(2000, (args.seconds * 1000) / 4);
  for (let i = 0; i < args.clients; i++) {
    players.push(new Player(args.url, r, tallies));
    await new Promise((resolve) => setTimeout(resolve, rampMs / args.clients));
  }
  const tick = setInterval(() => {
    for (const p of players) p.write();
  }, args.intervalMs);
  await new Promise((resolve) => setTimeout(resolve, args.seconds * 1000 - rampMs));
  clearInterval(tick);
  const drainEnd = Date.now() + DRAIN_MS;
  while (players.some((p) => p.pending) && Date.now() < drainEnd) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  for (const p of players) {
    if (p.pending) {
      clearTimeout(p.pending.timer);
      p.pending = undefined;
      if (p.userId) tallies.get(p.userId)!.doubt++;
    }
    if (p.downAt !== undefined) r.unrecovered++;
    p.socket.removeAllListeners('disconnect');
    p.socket.disconnect();
  }

  const redis = new Cluster(
    args.redis.split(',').map((u) => {
      const url = new URL(u);
      return { host: url.hostname, port: Number(url.port) };
    }),
  );
  try {
    for (const [id, t] of tallies) {
      const stored = Number((await redis.hget(`${args.prefix}props:{${id}}`, 'taps')) ?? 0);
      r.acked += t.acked;
      r.doubt += t.doubt;
      r.stored += stored;
      r.lost += Math.max(0, t.acked - stored);
      r.twice += Math.max(0, stored - t.acked - t.doubt);
    }
  } finally {
    redis.disconnect();
  }
  fs.writeFileSync(args.out, JSON.stringify(r));
  process.exit(0);
}

main().catch((err: Error) => {
  console.error(err.stack ?? String(err));
  process.exit(1);
});
