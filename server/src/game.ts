import crypto from 'node:crypto';
import type { Server, Socket } from 'socket.io';
import type { z } from 'zod';
import { guardAttachments, hasBinary } from './attachments';
import { DropSummary } from './drops';
import { AddressRule, addressRule, clientAddress } from './address';
import { BoardConfig, GameConfig, RateConfig, appServed, effectiveLimits } from './config';
import type { Logger } from './log';
import { LagGuard } from './metrics';
import {
  ACCESS_TOKEN_PATTERN,
  ClientEvent,
  Events,
  Incoming,
  Outgoing,
  ServerEvent,
  UserInfo,
  describeIssues,
  makeSchemas,
  out,
  userInfo,
} from './protocol';
import { BucketMap, TokenBucket } from './ratelimit';
import { previousSeason, seasonAt } from './season';
import {
  BoardEntry,
  BoardKey,
  BoardMove,
  NotReplicated,
  PropertyWrite,
  ScoreWrite,
  Storage,
  TokenRecord,
  scoreOf,
  sortKey,
} from './storage/types';

type Kind = 'session' | 'write' | 'query';
type PlayerKind = 'write' | 'query';
type PlayerBuckets = Record<PlayerKind, TokenBucket>;

/** How often a node settles its players' spending with the other nodes through the store. */
const RATE_SHARE_MS = 1000;

/**
 * What the server does with one event: the bucket it counts against, the schema it must pass and
 * the handler that answers it. The table is typed over every client event, so an event with a
 * schema and no handler (or the other way round) does not compile.
 */
interface Route<E extends ClientEvent> {
  kind: Kind;
  schema: z.ZodType<Incoming<E>>;
  handle: (socket: Socket, state: SocketState, record: Incoming<E>) => Promise<void>;
}
type Routes = { [E in ClientEvent]: Route<E> };

/** Decimal scores as a player property carries them; bounded so that doubles stay exact enough. */
const SCORE_PATTERN = /^-?(0|[1-9]\d{0,14})(\.\d{1,6})?$/;
const INCREMENT_PATTERN = /^-?(0|[1-9]\d{0,8})$/;
const COUNTRY_PATTERN = /^([A-Z]{2})?$/;

/**
 * A record the server refuses; its code goes back to the client, its detail only to our log.
 * `clientsFault` is false when the refusal is for the server's own reasons, which must never count
 * towards disconnecting the player.
 */
class Rejection extends Error {
  constructor(
    readonly code: string,
    readonly detail: string = code,
    readonly clientsFault = true,
  ) {
    super(detail);
  }
}

export function hashToken(token: string): string {
  return crypto.createHash('sha256').update(token, 'utf8').digest('hex');
}

/**
 * The live record of a player's session token, or null: the one reading of a token the game
 * hands in, whether on the socket or on an HTTP request.
 */
export async function tokenRecord(
  storage: Pick<Storage, 'lookupToken'>,
  token: string | null | undefined,
  now: number,
): Promise<{ hash: string; record: TokenRecord } | null> {
  if (typeof token !== 'string' || !ACCESS_TOKEN_PATTERN.test(token)) return null;
  const hash = hashToken(token);
  const record = await storage.lookupToken(hash, now);
  return record ? { hash, record } : null;
}

export function newAccessToken(): string {
  return crypto.randomBytes(32).toString('base64url');
}

/**
 * JSON can carry an own "__proto__" key, which object code downstream would take for the
 * prototype; such a record is refused before it is looked at.
 */
function hasProtoKey(v: unknown, depth = 0): boolean {
  if (v === null || typeof v !== 'object' || depth > 8) return false;
  if (Object.hasOwn(v, '__proto__')) return true;
  return Object.values(v).some((x) => hasProtoKey(x, depth + 1));
}

function roomOf(userId: string): string {
  return `u:${userId}`;
}

interface SocketState {
  /** The remote address, for the daily allowances. */
  address: string;
  userId: string | null;
  appId: number;
  queue: Promise<void>;
  pending: number;
  drops: number;
  /**
   * This socket's own buckets: "init_session" always, the rest until a handshake names the
   * player, whose buckets every socket of theirs then shares.
   */
  buckets: Record<Kind, TokenBucket>;
}

export interface GameOptions {
  config: GameConfig;
  storage: Storage;
  log: Logger;
  clock: () => number;
  /** When the socket's TCP connection was accepted (performance.now()), if known. */
  acceptedAt?: (socket: Socket) => number | undefined;
  /** Told how long each first handshake on a connection took from its accept. */
  onHandshake?: (ms: number) => void;
  /** Told when a socket's first handshake succeeded. */
  onSession?: (socket: Socket) => void;
  /** How often refusals of load are summed up in the log; 10 s unless told. */
  dropSummaryMs?: number;
  /** How often this node settles its players' spending through a shared store; 1 s unless told. */
  rateShareMs?: number;
}

/** The protocol: one instance per server node, bound to that node's Socket.IO server. */
export class Game {
  private readonly cfg: GameConfig;
  private readonly storage: Storage;
  private readonly log: Logger;
  private readonly now: () => number;
  private readonly routes: Routes;
  private readonly boards = new Map<number, BoardConfig>();
  private readonly boardsByProperty = new Map<string, BoardConfig[]>();
  private readonly publicProps: Set<string>;
  private io: Server | undefined;
  private lag: LagGuard | undefined;
  private readonly addressRule: AddressRule;
  private readonly playerBuckets: BucketMap<PlayerBuckets>;
  private readonly notices: TokenBucket;
  /** Tokens players spent on this node since it last told the store, by player and kind. */
  private readonly unshared = new Map<string, Record<PlayerKind, number>>();
  private shareTimer: NodeJS.Timeout | undefined;
  private readonly rateShareMs: number;
  private sharing: Promise<void> = Promise.resolve();

  private readonly dropped: DropSummary;
  private readonly acceptedAt: GameOptions['acceptedAt'];
  private readonly onHandshake: GameOptions['onHandshake'];
  private readonly onSession: GameOptions['onSession'];

  constructor(opts: GameOptions) {
    this.dropped = new DropSummary(opts.log, opts.dropSummaryMs ?? 10000);
    this.rateShareMs = opts.rateShareMs ?? RATE_SHARE_MS;
    this.acceptedAt = opts.acceptedAt;
    this.onHandshake = opts.onHandshake;
    this.onSession = opts.onSession;
    this.cfg = opts.config;
    this.storage = opts.storage;
    this.log = opts.log;
    this.now = opts.clock;
    const s = makeSchemas(this.cfg);
    this.routes = {
      [Events.INIT_SESSION]: {
        kind: 'session',
        schema: s[Events.INIT_SESSION],
        handle: (socket, state, r) => this.initSession(socket, state, r),
      },
      [Events.LOG]: {
        kind: 'write',
        schema: s[Events.LOG],
        handle: (_socket, state, r) => this.appendLog(state, r),
      },
      [Events.GAME_SESSION]: {
        kind: 'write',
        schema: s[Events.GAME_SESSION],
        handle: (socket, state, r) => this.gameSession(socket, state, r),
      },
      [Events.UPDATE_PROPERTY]: {
        kind: 'write',
        schema: s[Events.UPDATE_PROPERTY],
        handle: (_socket, state, r) => this.updateProperty(state, r),
      },
      [Events.LEADER_BOARD]: {
        kind: 'query',
        schema: s[Events.LEADER_BOARD],
        handle: (socket, state, r) => this.leaderBoard(socket, state, r),
      },
      [Events.MY_RANK]: {
        kind: 'query',
        schema: s[Events.MY_RANK],
        handle: (socket, state, r) => this.myRank(socket, state, r),
      },
      [Events.FETCH_RANK]: {
        kind: 'query',
        schema: s[Events.FETCH_RANK],
        handle: (socket, state, r) => this.fetchRank(socket, state, r),
      },
      [Events.RANGE_BOARD]: {
        kind: 'query',
        schema: s[Events.RANGE_BOARD],
        handle: (socket, state, r) => this.rangeBoard(socket, state, r),
      },
      [Events.USER_INFO]: {
        kind: 'query',
        schema: s[Events.USER_INFO],
        handle: (socket, state, r) => this.userInfo(socket, state, r),
      },
    };
    const rl = this.cfg.rateLimits;
    // Per player, not per socket: a player on fifty sockets gets what one socket would.
    this.playerBuckets = new BucketMap((now) => ({
      write: new TokenBucket(rl.write, now),
      query: new TokenBucket(rl.query, now),
    }));
    this.notices = new TokenBucket(rl.rankNotices, Date.now());
    const A = this.cfg.abuseLimits;
    this.addressRule = addressRule(A);
    if (A.trustForwardedFor && A.trustedProxies.length === 0) {
      this.log.warn(
        'abuseLimits.trustForwardedFor is on without abuseLimits.trustedProxies: any client can ' +
          'pick the address its allowances are counted under by sending X-Forwarded-For; list ' +
          'the proxies in front of this server in trustedProxies',
      );
    }
    for (const b of this.cfg.leaderboards) {
      this.boards.set(b.id, b);
      const list = this.boardsByProperty.get(b.property) ?? [];
      list.push(b);
      this.boardsByProperty.set(b.property, list);
    }
    // A board's score is on show to everyone who reads the board.
    this.publicProps = new Set([
      ...this.cfg.publicProperties,
      ...this.cfg.leaderboards.map((b) => b.property),
    ]);
  }

  attach(io: Server): void {
    this.io = io;
    if (this.cfg.limits.shedAboveLagMs > 0) this.lag = new LagGuard(this.cfg.limits.shedAboveLagMs);
    io.engine.on('connection', (conn) =>
      guardAttachments(conn, this.cfg.limits.attachmentTimeoutMs, this.log),
    );
    io.on('connection', (socket) => this.onConnection(socket));
    // One process per SQLite file: its buckets are already the only ones.
    if (this.storage.kind !== 'sqlite') {
      this.shareTimer = setInterval(() => void this.shareRates(), this.rateShareMs);
      this.shareTimer.unref();
    }
  }

  /**
   * Tells the store what players spent here since the last time, and lowers the buckets here of
   * every player who spent here lately to what is left in all. With several workers or nodes a
   * player on sockets everywhere then gets one player's rate over time; a node that had not served
   * the player yet lets through at most one burst before it hears. The store's bucket may go into
   * debt (down to minus its size), which every node then waits out.
   */
  shareRates(): Promise<void> {
    this.sharing = this.sharing.then(async () => {
      const spent = new Map(this.unshared);
      this.unshared.clear();
      const now = Date.now();
      const rl = this.cfg.rateLimits;
      const players = new Set([...spent.keys(), ...this.playerBuckets.names()]);
      await Promise.all(
        [...players].flatMap((userId) =>
          (['write', 'query'] as const).map(async (kind) => {
            const n = spent.get(userId)?.[kind] ?? 0;
            const taken = await this.storage.takeQuota(
              `rate:${kind}:${userId}`,
              { n },
              { n: rl[kind] },
              -1,
              now,
            );
            const left = taken.fullness * rl[kind].burst - (taken.ok ? n : 0);
            // What was spent here meanwhile is already off this node's bucket.
            const since = this.unshared.get(userId)?.[kind] ?? 0;
            this.playerBuckets.get(userId, Date.now())[kind].lower(Date.now(), left - since);
          }),
        ),
      ).catch((err: Error) => this.log.warn(`sharing rate limits: ${err.message}`));
    });
    return this.sharing;
  }

  /** Seasons every reset board still needs; the rest can be dropped. */
  liveSeasons(): Map<number, string[]> {
    const keep = new Map<number, string[]>();
    const now = this.now();
    for (const b of this.cfg.leaderboards) {
      if (b.reset === undefined) continue;
      const prev = previousSeason(b.reset, now);
      keep.set(b.id, [seasonAt(b.reset, now).id, ...(prev ? [prev.id] : [])]);
    }
    return keep;
  }

  private onConnection(socket: Socket): void {
    const now = this.now();
    const rl = this.cfg.rateLimits;
    const state: SocketState = {
      address: this.addressOf(socket),
      userId: null,
      appId: 0,
      queue: Promise.resolve(),
      pending: 0,
      drops: 0,
      buckets: {
        session: new TokenBucket(rl.session, now),
        write: new TokenBucket(rl.write, now),
        query: new TokenBucket(rl.query, now),
      },
    };
    socket.onAny((event: unknown, ...args: unknown[]) => this.dispatch(socket, state, event, args));
  }

  /** Stops what `attach` started. */
  close(): void {
    clearInterval(this.shareTimer);
    this.lag?.stop();
    this.dropped.stop();
  }

  /** The limits in force, for display. */
  settings() {
    return effectiveLimits(this.cfg);
  }

  private addressOf(socket: Socket): string {
    return clientAddress(
      socket.handshake.address,
      socket.handshake.headers['x-forwarded-for'],
      this.addressRule,
    );
  }

  /** Takes an allowance or refuses the record. */
  private async allowance(
    subject: string,
    amounts: Record<string, number>,
    allowances: Record<string, RateConfig>,
    what: string,
    keep = 0,
  ) {
    const taken = await this.storage.takeQuota(subject, amounts, allowances, keep, this.now());
    // Shared allowances (an address behind a carrier's NAT) run out through no fault of this one.
    if (!taken.ok) throw new Rejection('rate_limited', `allowance spent: ${what}`, false);
    return taken.fullness;
  }

  /**
   * A record counts against its player's allowance and then its address's. A player may draw the
   * address's down only as far as they spent their own: one who spent nothing may take the last
   * of it, one who spent all of theirs only while the address's is full. Whoever spends the most
   * behind a shared address is refused first, and the others keep what is left.
   */
  private async appendLog(state: SocketState, fields: Record<string, string>) {
    const A = this.cfg.abuseLimits;
    const amounts = { logs: 1, logBytes: Buffer.byteLength(JSON.stringify(fields)) };
    const fullness = await this.allowance(
      `user:${state.userId}`,
      amounts,
      { logs: A.logsPerPlayer, logBytes: A.logBytesPerPlayer },
      'log records of this player',
    );
    await this.allowance(
      `addr:${state.address}`,
      amounts,
      { logs: A.logsPerAddress, logBytes: A.logBytesPerAddress },
      'log records from this address',
      1 - fullness,
    );
    await this.storage.appendLog(state.userId!, state.appId, fields, this.now());
  }

  private dispatch(socket: Socket, state: SocketState, event: unknown, args: unknown[]): void {
    if (typeof event !== 'string' || !Object.hasOwn(this.routes, event)) {
      this.drop(socket, state, String(event).slice(0, 40), 'unknown_event', 'no such event');
      return;
    }
    const name = event as ClientEvent;
    const kind = this.routes[name].kind;
    const now = Date.now();
    // Looked up each time rather than kept: a socket holding on to buckets the map has let go of
    // would have a second allowance of its own.
    if (kind === 'session' || state.userId === null) {
      if (!state.buckets[kind].take(now)) {
        this.drop(socket, state, name, 'rate_limited', 'rate limit exceeded');
        return;
      }
    } else {
      if (!this.playerBuckets.get(state.userId, now)[kind].take(now)) {
        this.drop(socket, state, name, 'rate_limited', 'rate limit exceeded');
        return;
      }
      if (this.shareTimer) {
        let spent = this.unshared.get(state.userId);
        if (!spent) this.unshared.set(state.userId, (spent = { write: 0, query: 0 }));
        spent[kind]++;
      }
    }
    if (name !== Events.INIT_SESSION && this.lag?.overloaded) {
      this.drop(socket, state, name, 'busy', 'server overloaded', false);
      return;
    }
    // Records wait when the store is slow to answer as much as when a client floods.
    if (state.pending >= this.cfg.limits.maxQueuedEvents) {
      this.drop(socket, state, name, 'busy', 'too many records waiting', false);
      return;
    }
    // One record at a time per socket, in arrival order: a query sent right after
    // "init_session" must see the finished handshake.
    state.pending++;
    state.queue = state.queue.then(() => this.settle(socket, state, name, args[0]));
  }

  /** Handles one record and answers its failure; never rejects, so the socket's queue goes on. */
  private async settle(socket: Socket, state: SocketState, name: ClientEvent, payload: unknown) {
    try {
      await this.handle(socket, state, name, payload);
    } catch (err) {
      if (err instanceof Rejection) {
        this.drop(socket, state, name, err.code, err.detail, err.clientsFault);
      } else if (err instanceof NotReplicated) {
        // Stored on the master but not yet safe from its loss: the player tries again later.
        this.drop(socket, state, name, 'busy', 'not yet on a replica', false);
      } else {
        this.log.error('record failed', {
          socket: socket.id,
          event: name,
          error: (err as Error).stack ?? String(err),
        });
        this.reply(socket, Events.SERVER_ERROR, out.serverError(name, 'internal', 'server error'));
      }
    } finally {
      state.pending--;
    }
  }

  /** Refuses a record; `clientsFault` false: one that does not count towards a disconnect. */
  private drop(
    socket: Socket,
    state: SocketState,
    event: string,
    code: string,
    detail: string,
    clientsFault = true,
  ) {
    if (clientsFault) state.drops++;
    // Refusals of load come in floods: they are summed up. A malformed record is told on its own.
    if (code === 'rate_limited' || code === 'busy') {
      this.dropped.add(socket.id, event, code, detail);
    } else {
      this.log.warn('dropped a record', { socket: socket.id, event, code, detail });
    }
    this.reply(socket, Events.SERVER_ERROR, out.serverError(event, code, detail));
    if (clientsFault && state.drops >= this.cfg.rateLimits.disconnectAfterDrops) {
      this.log.warn('disconnected after too many dropped records', {
        socket: socket.id,
        drops: state.drops,
      });
      socket.disconnect(true);
    }
  }

  private reply<E extends ServerEvent>(socket: Socket, event: E, record: Outgoing<E>): void {
    if (socket.connected) socket.emit(event, record);
  }

  /** Sends to every socket of a player. */
  private tell<E extends ServerEvent>(io: Server, userId: string, event: E, record: Outgoing<E>) {
    io.to(roomOf(userId)).emit(event, record);
  }

  private async handle<E extends ClientEvent>(
    socket: Socket,
    state: SocketState,
    event: E,
    payload: unknown,
  ) {
    if (event !== Events.INIT_SESSION && state.userId === null) {
      throw new Rejection('not_authenticated', 'no completed "init_session" on this socket');
    }
    // Every record is JSON; binary would slip through schemas that only ask for an object.
    if (hasBinary(payload)) throw new Rejection('invalid_record', 'binary data is not accepted');
    if (hasProtoKey(payload)) throw new Rejection('invalid_record', 'reserved key "__proto__"');
    const route: Route<E> = this.routes[event];
    const parsed = route.schema.safeParse(payload);
    if (!parsed.success) throw new Rejection('invalid_record', describeIssues(parsed.error));
    return route.handle(socket, state, parsed.data);
  }

  private async initSession(socket: Socket, state: SocketState, r: Incoming<'init_session'>) {
    if (!appServed(this.cfg, r.appId)) {
      throw new Rejection('unknown_app', `app id ${r.appId} is not served here`);
    }
    const now = this.now();
    const ttl = this.cfg.tokenTtlDays * 86400000;
    const device = {
      platform: r.platform,
      version: r.version,
      timeZone: r.timeZone,
      advertId: r.advertId,
      packageName: r.packageName,
      launchCount: r.launchCount,
      remoteConfigId: r.remoteConfigId,
    };
    let token: string | null = null;
    let userId: string | null = null;
    const known = await tokenRecord(this.storage, r.accessToken, now);
    if (known) {
      const { hash, record: found } = known;
      // A token is only good for the app it was issued to.
      if (found.appId === r.appId) {
        token = r.accessToken;
        userId = found.userId;
        // Issued together: a store that commits once a turn takes both in one commit.
        await Promise.all([
          this.storage.saveToken(hash, { ...found, expiresAt: now + ttl }, now),
          this.storage.touchUser(userId, device, now),
        ]);
      }
    }
    if (userId === null) {
      if (r.accessToken !== null) {
        this.log.info('token not accepted (unknown, expired or foreign)', { socket: socket.id });
      }
      await this.allowance(
        `addr:${state.address}`,
        { players: 1 },
        { players: this.cfg.abuseLimits.newPlayersPerAddress },
        'new players from this address',
      );
      token = newAccessToken();
      userId = crypto.randomBytes(8).toString('hex');
      // Together, the player first: SQLite runs each write as it is issued, so the token's row
      // finds its player's. A token stored beside a player that failed is never handed out.
      await Promise.all([
        this.storage.createUser({ id: userId, appId: r.appId, createdAt: now }, device),
        this.storage.saveToken(
          hashToken(token),
          { userId, appId: r.appId, expiresAt: now + ttl },
          now,
        ),
      ]);
      this.log.info('new player', { socket: socket.id, user: userId, app: r.appId });
    }
    const first = state.userId === null;
    if (state.userId !== null && state.userId !== userId) socket.leave(roomOf(state.userId));
    state.userId = userId;
    state.appId = r.appId;
    socket.join(roomOf(userId));
    const [profile] = await this.profiles(userId, [{ userId, rank: 0 }], r.properties);
    this.reply(socket, Events.INIT_SESSION, out.initSession(token!, profile));
    if (first) this.onSession?.(socket);
    const accepted = first ? this.acceptedAt?.(socket) : undefined;
    if (accepted !== undefined) this.onHandshake?.(performance.now() - accepted);
  }

  private async gameSession(socket: Socket, state: SocketState, r: Incoming<'game_session'>) {
    const id = await this.storage.saveGameSession(
      state.userId!,
      r.sessionId,
      crypto.randomBytes(12).toString('hex'),
      { sessionTime: r.sessionTime, launchCount: r.launchCount, actions: r.actions ?? [] },
      this.now(),
    );
    this.reply(socket, Events.GAME_SESSION, out.gameSession(id));
  }

  private async updateProperty(state: SocketState, r: Incoming<'update_property'>) {
    const userId = state.userId!;
    const keyValues = r.keyValues ?? {};
    const now = this.now();
    const props: PropertyWrite[] = [];
    const scores: ScoreWrite[] = [];
    const touched: BoardConfig[] = [];
    for (const [key, raw] of Object.entries(keyValues)) {
      const boards = this.boardsByProperty.get(key);
      if (key === 'country' && !COUNTRY_PATTERN.test(raw)) {
        throw new Rejection('invalid_value', '"country" must be a two-letter upper-case code');
      }
      if (!boards) {
        props.push({ key, value: raw });
        continue;
      }
      const { operator, order } = boards[0];
      const pattern = operator === 'incr' ? INCREMENT_PATTERN : SCORE_PATTERN;
      if (!pattern.test(raw)) {
        throw new Rejection(
          'invalid_value',
          `"${key}" must be ${operator === 'incr' ? 'a whole number' : 'a number'}`,
        );
      }
      const value = Number(raw);
      props.push({ key, value: String(value), operator, order });
      for (const b of boards) {
        const season = seasonAt(b.reset, now);
        scores.push({
          board: { appId: state.appId, boardId: b.id, season: season.id },
          operator,
          key: sortKey(order, value),
          // Keep a finished season for one more period, for late readers.
          ttlMs: b.reset === undefined ? undefined : season.end - now + (season.end - season.start),
        });
        touched.push(b);
      }
    }
    if (props.length === 0) return;
    const result = await this.storage.updateProperties(
      userId,
      props,
      scores,
      this.cfg.limits.maxPropertiesPerUser,
    );
    if (!result.ok) throw new Rejection(result.reason, 'property limit reached');
    for (let i = 0; i < result.moves.length; i++) {
      await this.announce(userId, touched[i], result.moves[i], r.properties);
    }
  }

  /**
   * Tells the mover its new place and tells the players it passed (or that passed it) who did,
   * nearest first and at most `notifyLimit` of them; a climb of thousands of places must not turn
   * into thousands of messages.
   */
  private async announce(
    moverId: string,
    board: BoardConfig,
    move: BoardMove,
    requested: string[] | null,
  ) {
    if (!this.io) return;
    const io = this.io;
    const { oldRank, newRank, total } = move;
    if (move.oldKey === move.newKey && oldRank === newRank) return;
    this.tell(io, moverId, Events.UPDATE_RANK, out.updateRank(moverId, newRank, total, board.id));
    if (oldRank === newRank) return;
    const limit = this.cfg.notifyLimit;
    const climbed = oldRank === 0 || newRank < oldRank;
    // Ranks of the players whose place changed by one because of this move.
    let first = climbed ? newRank + 1 : Math.max(oldRank, newRank - limit);
    let last = climbed ? Math.min(oldRank === 0 ? total : oldRank, newRank + limit) : newRank - 1;
    if (limit === 0 || last < first) return;
    // The node's notices to others are bounded, all movers together: past that the farthest
    // are left out, but the mover still hears about the nearest.
    const told = this.notices.takeUpTo(Date.now(), last - first + 1);
    const read = Math.max(told, 1);
    if (climbed) last = first + read - 1;
    else first = last - read + 1;
    const others = await this.storage.rangeByRank(move.board, first, last);
    const entries = [{ userId: moverId, key: move.newKey, rank: newRank }, ...others];
    const infos = await this.profiles(null, entries, requested, board);
    const mover = infos[0];
    others.forEach((o, i) => {
      if (told === 0) return;
      const info = infos[i + 1];
      const notice = climbed
        ? out.rankNotify(o.rank - 1, o.rank, info, mover, oldRank, newRank, board.id)
        : out.rankNotify(oldRank, newRank, mover, info, o.rank + 1, o.rank, board.id);
      this.tell(io, o.userId, Events.RANK_NOTIFY, notice);
      this.tell(
        io,
        o.userId,
        Events.UPDATE_RANK,
        out.updateRank(o.userId, o.rank, total, board.id),
      );
    });
    // The mover hears about the nearest player it passed or that passed it.
    const nearest = climbed ? 0 : others.length - 1;
    const o = others[nearest];
    if (!o) return;
    const info = infos[nearest + 1];
    this.tell(
      io,
      moverId,
      Events.RANK_NOTIFY,
      climbed
        ? out.rankNotify(o.rank - 1, o.rank, info, mover, oldRank, newRank, board.id)
        : out.rankNotify(oldRank, newRank, mover, info, o.rank + 1, o.rank, board.id),
    );
  }

  private board(id: number): BoardConfig {
    const b = this.boards.get(id);
    if (!b) throw new Rejection('unknown_board', `no leaderboard ${id}`);
    return b;
  }

  private boardKey(state: SocketState, b: BoardConfig): BoardKey {
    return { appId: state.appId, boardId: b.id, season: seasonAt(b.reset, this.now()).id };
  }

  private async leaderBoard(socket: Socket, state: SocketState, r: Incoming<'leader_board'>) {
    const b = this.board(r.leaderBoardId);
    if (r.to < r.from) throw new Rejection('invalid_record', '"to" is below "from"');
    const to = Math.min(r.to, r.from + this.cfg.limits.maxPageSize - 1);
    const entries = await this.storage.rangeByRank(this.boardKey(state, b), r.from, to);
    const infos = await this.profiles(state.userId, entries, r.properties, b);
    this.reply(socket, Events.LEADER_BOARD, out.leaderBoard(infos, b.id));
  }

  private async myRank(socket: Socket, state: SocketState, r: Incoming<'my_rank'>) {
    const b = this.board(r.leaderBoardId);
    const key = this.boardKey(state, b);
    const userId = state.userId!;
    const me = await this.storage.rankOf(key, userId);
    let entries: BoardEntry[];
    if (me === null) {
      entries = [{ userId, key: NaN, rank: 0 }];
    } else {
      const half = Math.floor(this.cfg.limits.maxPageSize / 2);
      const from = Math.max(1, me.rank - Math.min(r.above, half));
      entries = await this.storage.rangeByRank(key, from, me.rank + Math.min(r.below, half));
    }
    const infos = await this.profiles(userId, entries, r.properties, b);
    this.reply(socket, Events.MY_RANK, out.myRank(infos, b.id));
  }

  private async fetchRank(socket: Socket, state: SocketState, r: Incoming<'fetch_rank'>) {
    const b = this.board(r.leaderBoardId);
    const key = this.boardKey(state, b);
    const userId = r.userId ?? state.userId!;
    const [entry, total] = await Promise.all([
      this.storage.rankOf(key, userId),
      this.storage.count(key),
    ]);
    this.reply(socket, Events.UPDATE_RANK, out.updateRank(userId, entry?.rank ?? 0, total, b.id));
  }

  private async rangeBoard(socket: Socket, state: SocketState, r: Incoming<'range_board'>) {
    const b = this.board(r.leaderBoardId);
    // Either end may be given first; each keeps its own inclusiveness.
    let lo = { v: r.startScore, inc: r.startScoreInclusive };
    let hi = { v: r.endScore, inc: r.endScoreInclusive };
    if (lo.v > hi.v) [lo, hi] = [hi, lo];
    const [min, max] =
      b.order === 'asc'
        ? [
            { k: lo.v, inc: lo.inc },
            { k: hi.v, inc: hi.inc },
          ]
        : [
            { k: sortKey('desc', hi.v), inc: hi.inc },
            { k: sortKey('desc', lo.v), inc: lo.inc },
          ];
    const count = Math.min(r.count, this.cfg.limits.maxPageSize);
    const entries =
      count === 0
        ? []
        : await this.storage.rangeByKey(
            this.boardKey(state, b),
            min.k,
            min.inc,
            max.k,
            max.inc,
            r.offset,
            count,
          );
    const infos = await this.profiles(state.userId, entries, r.properties, b);
    this.reply(socket, Events.RANGE_BOARD, out.rangeBoard(infos, b.id, r.offset, infos.length));
  }

  private async userInfo(socket: Socket, state: SocketState, r: Incoming<'user_info'>) {
    const userId = r.userId ?? state.userId!;
    const users = await this.storage.getUsers([userId]);
    const user = users.get(userId);
    // Players of another app are not visible from this one.
    if (!user || user.appId !== state.appId) {
      this.reply(socket, Events.USER_INFO, out.userInfo(null, userId));
      return;
    }
    const [info] = await this.profiles(state.userId, [{ userId, rank: 0 }], r.properties);
    this.reply(socket, Events.USER_INFO, out.userInfo(info, userId));
  }

  /**
   * Profiles as `viewer` may see them: all requested properties of the viewer's own profile, only
   * public ones of anybody else's. On a board, the board's score replaces the stored property,
   * which for a board with resets holds the all-time value rather than this season's.
   */
  private async profiles(
    viewer: string | null,
    entries: { userId: string; rank: number; key?: number }[],
    requested: string[] | null,
    board?: BoardConfig,
  ): Promise<UserInfo[]> {
    const wanted = new Set(requested ?? []);
    wanted.add('country');
    if (board) wanted.delete(board.property);
    const ids = entries.map((e) => e.userId);
    const props = await this.storage.getProperties([...new Set(ids)], [...wanted]);
    return entries.map((e) => {
      const stored = props.get(e.userId) ?? {};
      const own = viewer === e.userId;
      const shown: Record<string, string> = {};
      for (const k of requested ?? []) {
        if (Object.hasOwn(stored, k) && (own || this.publicProps.has(k))) shown[k] = stored[k];
      }
      if (board && e.key !== undefined && !Number.isNaN(e.key)) {
        shown[board.property] = String(scoreOf(board.order, e.key));
      }
      return userInfo(e.userId, e.rank, stored.country || null, shown);
    });
  }
}
