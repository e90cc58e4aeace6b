/**
 * One client process's players for the cluster scenarios (scripts/cluster): official Socket.IO
 * clients through the proxy, each adding 1 to a counting property every `--interval-ms` (four
 * times a second unless told; each player on a phase of its own), with a rank query every
 * `--rank-every`th write if asked, and a count of every write the server acknowledged (with
 * `--record score`, a random best score instead, timed by the rank queries alone). The server
 * handles a socket's records in order, so the answer to the `user_info` sent right behind a write
 * acknowledges it, unless a `server_error` for the write came first. At the end the counters are
 * read back from Redis: what is stored must be at least what was acknowledged (nothing lost) and
 * at most that plus the writes whose fate the player never heard (nothing applied twice).
 */
import fs from 'node:fs';
import { Cluster } from 'ioredis';
import { io, Socket } from 'socket.io-client';

/** The board the players' counting property is on; its rank is what they query. */
export const COUNTING_BOARD = { id: 90, property: 'taps', order: 'desc', operator: 'incr' };
/**
 * A game's own record: a score on the shipped best-score board. On the counting board every
 * player climbs past the players tied with it at every write, and each such climb is a notice to
 * twenty players: the worst case of notices, not a game's load.
 */
const SCORE_BOARD = { id: 1 };

interface Args {
  url: string;
  clients: number;
  seconds: number;
  redis: string;
  out: string;
  prefix: string;
  intervalMs: number;
  /** A `my_rank` query with every this many writes; 0: none. */
  rankEvery: number;
  /** Players are started evenly over this long. */
  rampMs: number;
  /** `count`: +1 on the counting board, read back at the end; `score`: a random best score. */
  record: 'count' | 'score';
}

function bad(what: string): never {
  throw new Error(`bad --${what}`);
}

function parseArgs(argv: string[]): Args {
  const a: Record<string, string> = {};
  for (let i = 0; i < argv.length; i += 2) {
    if (!argv[i].startsWith('--') || argv[i + 1] === undefined) throw new Error(`bad ${argv[i]}`);
    a[argv[i].slice(2)] = argv[i + 1];
  }
  const num = (k: string, d: number, max: number) => {
    const n = a[k] === undefined ? d : Number(a[k]);
    if (!Number.isInteger(n) || n < 0 || n > max || (n === 0 && d !== 0)) {
      throw new Error(`bad --${k}`);
    }
    return n;
  };
  // Without --redis the stored counts are not read back (a memory run needs none).
  if (!a.url || !a.out) throw new Error('needs --url and --out');
  const seconds = num('seconds', 10, 3600);
  return {
    url: a.url,
    redis: a.redis ?? '',
    out: a.out,
    prefix: a.prefix ?? 'th:',
    clients: num('clients', 10, 20000),
    seconds,
    intervalMs: num('interval-ms', 250, 60000),
    rankEvery: num('rank-every', 0, 1000),
    record:
      a.record === 'score'
        ? 'score'
        : a.record === undefined || a.record === 'count'
          ? 'count'
          : bad('record'),
    rampMs:
      a['ramp-ms'] === undefined ? Math.min(2000, (seconds * 1000) / 4) : num('ramp-ms', 0, 600000),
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
  /** Writes' and rank queries' answers; `replyAt` holds when each was sent (epoch ms). */
  replyMs: number[];
  replyAt: number[];
  acked: number;
  doubt: number;
  busy: number;
  /** Whether the stored counts were read back (and so `stored`, `lost` and `twice` tell). */
  readBack: boolean;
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
  /** The rank query in flight, by when it was sent. */
  rankSent: number | undefined;
  writes = 0;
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
    this.socket.on('my_rank', () => this.rankAnswered());
    this.socket.on('server_error', (e: any) => this.onError(e));
    this.socket.on('disconnect', (reason) => {
      this.ready = false;
      this.r.disconnects++;
      this.r.reasons[reason] = (this.r.reasons[reason] ?? 0) + 1;
      this.downAt ??= Date.now();
      this.resolve(true);
      this.rankSent = undefined;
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
    } else if (e?.event === 'my_rank') {
      this.rankSent = undefined;
    }
  }

  private answered(sent: number) {
    this.r.replyMs.push(Date.now() - sent);
    this.r.replyAt.push(sent);
  }

  private rankAnswered() {
    if (this.rankSent === undefined) return;
    this.answered(this.rankSent);
    this.rankSent = undefined;
  }

  /** The answer behind a write has come: it was stored, unless refused first. */
  private settle() {
    const p = this.pending;
    if (!p) return;
    this.answered(p.sent);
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

  write(rankEvery: number, record: Args['record']) {
    if (!this.ready || this.pending) return;
    this.writes++;
    const rank = rankEvery > 0 && this.writes % rankEvery === 0 && this.rankSent === undefined;
    if (record === 'score') {
      // A score goes unanswered, as a game's does; the rank query behind it is the reply.
      const value = String(Math.floor(Math.random() * 1e6));
      this.socket.emit('update_property', { keyValues: { score: value }, properties: null });
      if (rank) this.askRank(SCORE_BOARD.id);
      return;
    }
    if (rank) this.askRank(COUNTING_BOARD.id);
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
    const counted = COUNTING_BOARD.property;
    this.socket.emit('update_property', { keyValues: { [counted]: '1' }, properties: null });
    this.socket.emit('user_info', { userId: null, properties: [counted] });
  }

  private askRank(board: number) {
    this.rankSent = Date.now();
    this.socket.emit('my_rank', { leaderBoardId: board, above: 2, below: 2, properties: [] });
  }
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  const r: ClientReport = {
    clients: args.clients,
    sessions: 0,
    connectMs: [],
    replyMs: [],
    replyAt: [],
    acked: 0,
    doubt: 0,
    busy: 0,
    readBack: false,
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
  const { rampMs, intervalMs, rankEvery } = args;
  const started = Date.now();
  const ticks: NodeJS.Timeout[] = [];
  for (let i = 0; i < args.clients; i++) {
    const p = new Player(args.url, r, tallies);
    players.push(p);
    // Each player writes on a phase of its own, as players do: all of a process's players at
    // once would be a burst no game sees.
    ticks.push(
      setTimeout(
        () => ticks.push(setInterval(() => p.write(rankEvery, args.record), intervalMs)),
        Math.random() * intervalMs,
      ),
    );
    // Evenly over the ramp, by the clock rather than by summed sleeps, which run late.
    const due = started + (rampMs * (i + 1)) / args.clients - Date.now();
    if (due > 0) await new Promise((resolve) => setTimeout(resolve, due));
  }
  await new Promise((resolve) => setTimeout(resolve, started + args.seconds * 1000 - Date.now()));
  for (const t of ticks) clearInterval(t);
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

  if (!args.redis || args.record !== 'count') {
    for (const t of tallies.values()) {
      r.acked += t.acked;
      r.doubt += t.doubt;
    }
    fs.writeFileSync(args.out, JSON.stringify(r));
    process.exit(0);
  }
  const redis = new Cluster(
    args.redis.split(',').map((u) => {
      const url = new URL(u);
      return { host: url.hostname, port: Number(url.port) };
    }),
  );
  try {
    const ids = [...tallies.keys()];
    const stored = new Map<string, number>();
    // A few hundred at a time: thousands of players one by one would outlast the run.
    for (let i = 0; i < ids.length; i += 200) {
      const part = ids.slice(i, i + 200);
      const got = await Promise.all(
        part.map((id) => redis.hget(`${args.prefix}props:{${id}}`, COUNTING_BOARD.property)),
      );
      part.forEach((id, k) => stored.set(id, Number(got[k] ?? 0)));
    }
    r.readBack = true;
    for (const [id, t] of tallies) {
      const count = stored.get(id)!;
      r.acked += t.acked;
      r.doubt += t.doubt;
      r.stored += count;
      r.lost += Math.max(0, t.acked - count);
      r.twice += Math.max(0, count - t.acked - t.doubt);
    }
  } finally {
    redis.disconnect();
  }
  fs.writeFileSync(args.out, JSON.stringify(r));
  process.exit(0);
}

if (require.main === module) {
  main().catch((err: Error) => {
    console.error(err.stack ?? String(err));
    process.exit(1);
  });
}
