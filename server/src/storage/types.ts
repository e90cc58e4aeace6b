/**
 * Storage engines keep boards as sets ordered by a sort key that is always ascending: the score
 * itself for "asc" boards and its negation for "desc" boards. Ties on the key are broken by user id
 * (byte order), which is what a Redis sorted set does natively, so both engines rank identically.
 */
import type { Allowances, Amounts, Taken } from '../quota';

export type Order = 'desc' | 'asc';
export type Operator = 'best' | 'set' | 'incr';

export interface BoardKey {
  appId: number;
  boardId: number;
  season: string;
}

export interface BoardEntry {
  userId: string;
  /** Sort key (see above). */
  key: number;
  /** 1-based. */
  rank: number;
}

export interface NewUser {
  id: string;
  appId: number;
  createdAt: number;
}

/** What the client reports about itself on every handshake; private to the player. */
export interface DeviceInfo {
  platform: number;
  version: number;
  timeZone: string | null;
  advertId: string | null;
  packageName: string | null;
  launchCount: number;
  remoteConfigId: number;
}

export interface TokenRecord {
  userId: string;
  appId: number;
  expiresAt: number;
}

export interface UserRecord {
  id: string;
  appId: number;
}

export interface PropertyWrite {
  key: string;
  /** Normalised text of the value. */
  value: string;
  /** Set when the property feeds boards: how the new value combines with the stored one. */
  operator?: Operator;
  order?: Order;
}

export interface ScoreWrite {
  board: BoardKey;
  operator: Operator;
  /** Sort key of the value (for "incr": of the increment). */
  key: number;
  /** How long the season must be kept from now; absent for boards without reset. */
  ttlMs?: number;
}

export interface BoardMove {
  board: BoardKey;
  /** 0 when the player was not on the board before. */
  oldRank: number;
  newRank: number;
  oldKey: number | null;
  newKey: number;
  total: number;
}

export type UpdateResult = { ok: true; moves: BoardMove[] } | { ok: false; reason: string };

export interface GameSessionData {
  sessionTime: number;
  launchCount: number;
  actions: number[];
}

export interface Storage {
  readonly kind: 'sqlite' | 'redis';

  createUser(user: NewUser, device: DeviceInfo): Promise<void>;
  touchUser(userId: string, device: DeviceInfo, now: number): Promise<void>;
  getUsers(ids: string[]): Promise<Map<string, UserRecord>>;

  /** Stores (or refreshes) a token by its hash. */
  saveToken(hash: string, record: TokenRecord, now: number): Promise<void>;
  /** The live record of a token hash, or null when unknown or expired at `now`. */
  lookupToken(hash: string, now: number): Promise<TokenRecord | null>;

  /** Properties of each user; `keys` null means every property. */
  getProperties(ids: string[], keys: string[] | null): Promise<Map<string, Record<string, string>>>;

  /**
   * Writes properties and the scores they feed as one unit: either everything is written or,
   * when the user would end up with more than `maxProperties` properties, nothing is.
   */
  updateProperties(
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): Promise<UpdateResult>;

  rankOf(board: BoardKey, userId: string): Promise<BoardEntry | null>;
  count(board: BoardKey): Promise<number>;
  /**
   * The user's entry with up to `above` entries before it and `below` after it, read at one
   * instant; null when the user is not on the board.
   */
  aroundRank(
    board: BoardKey,
    userId: string,
    above: number,
    below: number,
  ): Promise<BoardEntry[] | null>;
  /** Entries ranked `from`..`to`, both 1-based and inclusive. */
  rangeByRank(board: BoardKey, from: number, to: number): Promise<BoardEntry[]>;
  /** Entries whose sort key lies in the interval, in board order, after skipping `offset`. */
  rangeByKey(
    board: BoardKey,
    min: number,
    minInclusive: boolean,
    max: number,
    maxInclusive: boolean,
    offset: number,
    count: number,
  ): Promise<BoardEntry[]>;

  /**
   * Updates the user's session `sessionId` when it exists and is theirs; otherwise stores a new
   * session under `newId`. Returns the id that was written.
   */
  saveGameSession(
    userId: string,
    sessionId: string | null,
    newId: string,
    data: GameSessionData,
    now: number,
  ): Promise<string>;

  appendLog(
    userId: string,
    appId: number,
    fields: Record<string, string>,
    now: number,
  ): Promise<void>;

  /**
   * Takes `amounts` from the subject's allowances (token buckets, see `src/quota.ts`) if every
   * bucket keeps at least `keep` of its size after it; otherwise changes nothing. Tells whether it
   * took them and how full the buckets were.
   */
  takeQuota(
    subject: string,
    amounts: Amounts,
    allowances: Allowances,
    keep: number,
    now: number,
  ): Promise<Taken>;

  /** Drops data that no reader can reach any more: old seasons, expired tokens, old logs. */
  purge(keep: Map<number, string[]>, now: number): Promise<void>;

  ping(): Promise<void>;
  close(): Promise<void>;
}

/** A better value for `order` wins under "best". */
export function combineProperty(
  operator: Operator,
  order: Order,
  old: string | undefined,
  value: string,
): string {
  if (operator === 'set') return value;
  const prev = old === undefined || old.trim() === '' ? NaN : Number(old);
  if (operator === 'incr') {
    const base = Number.isSafeInteger(prev) ? prev : 0;
    return String(base + Number(value));
  }
  if (!Number.isFinite(prev)) return value;
  const next = Number(value);
  const better = order === 'desc' ? next > prev : next < prev;
  return better ? value : (old as string);
}

/** Normalises -0 so that both engines store and compare the same key. */
export function sortKey(order: Order, score: number): number {
  const k = order === 'desc' ? -score : score;
  return k === 0 ? 0 : k;
}

export function scoreOf(order: Order, key: number): number {
  const s = order === 'desc' ? -key : key;
  return s === 0 ? 0 : s;
}

export class StoreTimeout extends Error {
  constructor(ms: number) {
    super(`the store did not answer within ${ms} ms`);
  }
}

/**
 * A write that ran on the store but was not confirmed by as many replicas as asked within the
 * wait: it may or may not survive the loss of its master, so the player is told `busy`, never
 * that it was stored.
 */
export class NotReplicated extends Error {
  constructor(want: number, got: number) {
    super(`the write reached ${got} of ${want} replicas in time`);
  }
}

/** `work`, or a `StoreTimeout` when it takes longer than `ms`: for answers that cannot wait. */
export function withDeadline<T>(work: Promise<T>, ms: number): Promise<T> {
  let timer: NodeJS.Timeout | undefined;
  const late = new Promise<never>((_, reject) => {
    timer = setTimeout(() => reject(new StoreTimeout(ms)), ms);
  });
  return Promise.race([work, late]).finally(() => clearTimeout(timer));
}

/**
 * SQLite's codes for a file it cannot write (full disk, read-only or failing storage) as opposed
 * to a refused statement.
 */
export function isSqliteWriteFault(err: unknown): boolean {
  const code = (err as { code?: unknown })?.code;
  return (
    typeof code === 'string' &&
    /^SQLITE_(FULL|IOERR|READONLY|CANTOPEN|CORRUPT|NOTADB|PERM|NOMEM)/.test(code)
  );
}

/** The failures that say Redis's connection went away, not that Redis refused the command. */
export function isConnectionLoss(err: unknown): boolean {
  const e = err as { name?: string; message?: string };
  return e?.name === 'MaxRetriesPerRequestError' || e?.message === 'Connection is closed.';
}

/**
 * Failures of the store rather than of the request, on either engine: the caller answers
 * "unavailable" (503), not "server error".
 */
export function isStoreUnavailable(err: unknown): boolean {
  if (err instanceof StoreTimeout || isSqliteWriteFault(err) || isConnectionLoss(err)) return true;
  const e = err as { name?: string; message?: string; code?: string };
  if (e?.name === 'ClusterAllFailedError') return true;
  if (['Command timed out', 'Cluster is ended.'].includes(e?.message ?? '')) return true;
  return ['ECONNREFUSED', 'ECONNRESET', 'EPIPE', 'ETIMEDOUT'].includes(e?.code ?? '');
}
