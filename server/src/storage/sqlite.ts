import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import {
  BoardEntry,
  BoardKey,
  BoardMove,
  DeviceInfo,
  GameSessionData,
  NewUser,
  PropertyWrite,
  ScoreWrite,
  Storage,
  TokenRecord,
  UpdateResult,
  UserRecord,
  combineProperty,
  isSqliteWriteFault,
} from './types';
import { Allowances, Amounts, MemoryQuota, Taken } from '../quota';
import { RankIndex } from './rank-index';
import { WriteBatch } from './write-batch';

const LOG_RETENTION_MS = 30 * 86400000;
const SESSION_RETENTION_MS = 90 * 86400000;
/** Rows one purge step deletes before it lets the event loop run again. */
const PURGE_BATCH = 2000;

const SCHEMA = `
CREATE TABLE IF NOT EXISTS users (
  id TEXT PRIMARY KEY,
  app_id INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  last_seen INTEGER NOT NULL,
  platform INTEGER NOT NULL DEFAULT 0,
  version INTEGER NOT NULL DEFAULT 0,
  time_zone TEXT,
  advert_id TEXT,
  package_name TEXT,
  launch_count INTEGER NOT NULL DEFAULT 0,
  remote_config_id INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tokens (
  hash TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  app_id INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS tokens_expiry ON tokens(expires_at);
CREATE TABLE IF NOT EXISTS properties (
  user_id TEXT NOT NULL REFERENCES users(id),
  key TEXT NOT NULL,
  value TEXT NOT NULL,
  PRIMARY KEY (user_id, key)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS scores (
  app_id INTEGER NOT NULL,
  board_id INTEGER NOT NULL,
  season TEXT NOT NULL,
  user_id TEXT NOT NULL,
  sort_key REAL NOT NULL,
  PRIMARY KEY (app_id, board_id, season, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS scores_order ON scores(app_id, board_id, season, sort_key, user_id);
CREATE TABLE IF NOT EXISTS game_sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL REFERENCES users(id),
  session_time REAL NOT NULL,
  launch_count INTEGER NOT NULL,
  actions TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS game_sessions_age ON game_sessions(updated_at);
CREATE TABLE IF NOT EXISTS logs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id TEXT NOT NULL,
  app_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  fields TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS logs_age ON logs(at);
CREATE TABLE IF NOT EXISTS health (id INTEGER PRIMARY KEY, at INTEGER NOT NULL);
`;

function prepare(db: Database.Database) {
  const board = 'app_id = @appId AND board_id = @boardId AND season = @season';
  return {
    insertUser: db.prepare(
      `INSERT INTO users (id, app_id, created_at, last_seen, platform, version, time_zone,
           advert_id, package_name, launch_count, remote_config_id)
         VALUES (@id, @appId, @createdAt, @createdAt, @platform, @version, @timeZone, @advertId,
           @packageName, @launchCount, @remoteConfigId)`,
    ),
    touchUser: db.prepare(
      `UPDATE users SET last_seen = @now, platform = @platform, version = @version,
           time_zone = @timeZone, advert_id = @advertId, package_name = @packageName,
           launch_count = @launchCount, remote_config_id = @remoteConfigId
         WHERE id = @id`,
    ),
    getUser: db.prepare('SELECT id, app_id FROM users WHERE id = ?'),
    saveToken: db.prepare(
      `INSERT INTO tokens (hash, user_id, app_id, expires_at) VALUES (?, ?, ?, ?)
         ON CONFLICT(hash) DO UPDATE SET expires_at = excluded.expires_at`,
    ),
    lookupToken: db.prepare(
      'SELECT user_id, app_id, expires_at FROM tokens WHERE hash = ? AND expires_at > ?',
    ),
    allProps: db.prepare('SELECT key, value FROM properties WHERE user_id = ?'),
    putProp: db.prepare(
      `INSERT INTO properties (user_id, key, value) VALUES (?, ?, ?)
         ON CONFLICT(user_id, key) DO UPDATE SET value = excluded.value`,
    ),
    putScore: db.prepare(
      `INSERT INTO scores (app_id, board_id, season, user_id, sort_key)
         VALUES (@appId, @boardId, @season, @userId, @key)
         ON CONFLICT(app_id, board_id, season, user_id) DO UPDATE SET sort_key = excluded.sort_key`,
    ),
    // Read once at start, in board order, to build the rank indexes.
    allScores: db.prepare(
      `SELECT app_id, board_id, season, user_id, sort_key FROM scores
         ORDER BY app_id, board_id, season, sort_key, user_id`,
    ),
    getSession: db.prepare('SELECT user_id FROM game_sessions WHERE id = ?'),
    updateSession: db.prepare(
      `UPDATE game_sessions SET session_time = ?, launch_count = ?, actions = ?, updated_at = ?
         WHERE id = ?`,
    ),
    insertSession: db.prepare(
      `INSERT INTO game_sessions (id, user_id, session_time, launch_count, actions, created_at,
           updated_at) VALUES (?, ?, ?, ?, ?, ?, ?)`,
    ),
    appendLog: db.prepare('INSERT INTO logs (user_id, app_id, at, fields) VALUES (?, ?, ?, ?)'),
    // One row rewritten in place: it finds a file that takes no write at all.
    probe: db.prepare(
      'INSERT INTO health (id, at) VALUES (1, ?) ON CONFLICT(id) DO UPDATE SET at = excluded.at',
    ),
    // Purges go in small batches, so that a season of a million players does not stop the server.
    dropSeason: db.prepare(
      `DELETE FROM scores WHERE (app_id, board_id, season, user_id) IN (
         SELECT app_id, board_id, season, user_id FROM scores
           WHERE app_id = ? AND board_id = ? AND season = ? LIMIT ${PURGE_BATCH})`,
    ),
    dropTokens: db.prepare(
      `DELETE FROM tokens WHERE hash IN (
         SELECT hash FROM tokens WHERE expires_at <= ? LIMIT ${PURGE_BATCH})`,
    ),
    dropLogs: db.prepare(
      `DELETE FROM logs WHERE id IN (SELECT id FROM logs WHERE at < ? LIMIT ${PURGE_BATCH})`,
    ),
    dropSessions: db.prepare(
      `DELETE FROM game_sessions WHERE id IN (
         SELECT id FROM game_sessions WHERE updated_at < ? LIMIT ${PURGE_BATCH})`,
    ),
  };
}

type Statements = ReturnType<typeof prepare>;

/** A board and season in memory: its rank index and each player's sort key on it. */
interface BoardState {
  key: BoardKey;
  index: RankIndex;
  keys: Map<string, number>;
}

interface UpdatePlan {
  ok: true;
  profile: Map<string, string>;
  /** Properties whose stored text changes. */
  props: { key: string; value: string }[];
  /** Every board the update feeds, whether or not its key changes. */
  scores: {
    at: BoardKey;
    board: BoardState;
    oldKey: number | null;
    /** 0 when the player was not on the board. */
    oldRank: number;
    newKey: number;
  }[];
}

function boardName(b: BoardKey): string {
  return `${b.appId}:${b.boardId}:${b.season}`;
}

/** Players whose properties are kept in memory (a few hundred bytes each). */
const PROFILE_CACHE_SIZE = 100000;

/**
 * How long a write that failed for the file's sake (a full disk) keeps the health check failing
 * when no write succeeds meanwhile: a node a balancer took out of service gets no writes to show
 * it recovered, so after this it is let back in to try.
 */
const WRITE_FAULT_HOLD_MS = 60000;

/**
 * The embedded engine: one file, one process. Every statement is prepared and parameterised.
 *
 * The scores table is the record; each board and season also has an in-memory rank index, built
 * from the table at start and changed with every score the table takes, so that ranks and pages
 * cost O(log N) instead of a count over the board. That is why one file serves one process.
 */
export class SqliteStorage implements Storage {
  readonly kind = 'sqlite' as const;
  private readonly db: Database.Database;
  private readonly st: Statements;
  private readonly batch: WriteBatch;
  private readonly boards = new Map<string, BoardState>();
  /**
   * Every property of the players read lately, oldest first, changed with every write: pages and
   * notices read the same few profiles many times a second, and each row read from the table cost
   * about as much as the rest of the query. Only this process writes the file.
   */
  private readonly profiles = new Map<string, Map<string, string>>();
  /**
   * The last write that failed for the file's sake, until a write succeeds. A full disk refuses
   * the rows that need new pages while a row rewritten in place still goes in, so the probe alone
   * would miss it.
   */
  private writeFault: { message: string; at: number } | null = null;

  constructor(file: string) {
    if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
    this.db = new Database(file);
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = NORMAL');
    this.db.pragma('foreign_keys = ON');
    this.db.exec(SCHEMA);
    this.st = prepare(this.db);
    this.batch = new WriteBatch(this.db);
    this.loadIndexes();
  }

  private loadIndexes(): void {
    type Row = {
      app_id: number;
      board_id: number;
      season: string;
      user_id: string;
      sort_key: number;
    };
    let name = '';
    let batch: { key: number; id: string }[] = [];
    let keys = new Map<string, number>();
    let key: BoardKey | null = null;
    const flush = () => {
      if (key) this.boards.set(name, { key, index: RankIndex.fromSorted(batch), keys });
      batch = [];
      keys = new Map();
    };
    for (const row of this.st.allScores.iterate() as Iterable<Row>) {
      const at = { appId: row.app_id, boardId: row.board_id, season: row.season };
      const n = boardName(at);
      if (n !== name) {
        flush();
        name = n;
        key = at;
      }
      batch.push({ key: row.sort_key, id: row.user_id });
      keys.set(row.user_id, row.sort_key);
    }
    flush();
  }

  /**
   * Runs a write in this turn's transaction, resolves once it is committed, and keeps track of
   * whether the file takes writes. `undo` puts back memory changed with it (see `WriteBatch`).
   */
  private async written<T>(write: () => T, undo?: () => void): Promise<T> {
    try {
      const out = await this.batch.run(write, undo);
      this.writeFault = null;
      return out;
    } catch (err) {
      if (isSqliteWriteFault(err))
        this.writeFault = { message: (err as Error).message, at: Date.now() };
      throw err;
    }
  }

  private index(b: BoardKey): RankIndex | undefined {
    return this.boards.get(boardName(b))?.index;
  }

  private boardForWrite(b: BoardKey): BoardState {
    const name = boardName(b);
    let entry = this.boards.get(name);
    if (!entry) {
      entry = { key: b, index: new RankIndex(), keys: new Map() };
      this.boards.set(name, entry);
    }
    return entry;
  }

  async createUser(user: NewUser, device: DeviceInfo): Promise<void> {
    await this.written(() => this.st.insertUser.run({ ...user, ...device }));
  }

  async touchUser(userId: string, device: DeviceInfo, now: number): Promise<void> {
    await this.written(() => this.st.touchUser.run({ id: userId, now, ...device }));
  }

  async getUsers(ids: string[]): Promise<Map<string, UserRecord>> {
    const out = new Map<string, UserRecord>();
    for (const id of ids) {
      const row = this.st.getUser.get(id) as { id: string; app_id: number } | undefined;
      if (row) out.set(row.id, { id: row.id, appId: row.app_id });
    }
    return out;
  }

  async saveToken(hash: string, r: TokenRecord): Promise<void> {
    await this.written(() => this.st.saveToken.run(hash, r.userId, r.appId, r.expiresAt));
  }

  async lookupToken(hash: string, now: number): Promise<TokenRecord | null> {
    const row = this.st.lookupToken.get(hash, now) as
      { user_id: string; app_id: number; expires_at: number } | undefined;
    return row ? { userId: row.user_id, appId: row.app_id, expiresAt: row.expires_at } : null;
  }

  /** One player's properties, from memory when read lately. */
  private profile(id: string): Map<string, string> {
    let props = this.profiles.get(id);
    if (props) {
      // Most recently used last, so that the first is the one to let go; the order only matters
      // once the cache is full, and moving an entry on every read cost more than the read.
      if (this.profiles.size < PROFILE_CACHE_SIZE) return props;
      this.profiles.delete(id);
    } else {
      props = new Map();
      for (const row of this.st.allProps.all(id) as { key: string; value: string }[]) {
        props.set(row.key, row.value);
      }
      if (this.profiles.size >= PROFILE_CACHE_SIZE) {
        this.profiles.delete(this.profiles.keys().next().value!);
      }
    }
    this.profiles.set(id, props);
    return props;
  }

  async getProperties(
    ids: string[],
    keys: string[] | null,
  ): Promise<Map<string, Record<string, string>>> {
    const out = new Map<string, Record<string, string>>();
    for (const id of ids) {
      if (out.has(id)) continue;
      const props = this.profile(id);
      const shown: Record<string, string> = {};
      if (keys === null) {
        // In key order, as the table gives them.
        for (const k of [...props.keys()].sort()) shown[k] = props.get(k)!;
      } else {
        for (const k of keys) {
          const v = props.get(k);
          if (v !== undefined) shown[k] = v;
        }
      }
      out.set(id, shown);
    }
    return out;
  }

  /**
   * What an update changes, worked out from memory before anything is written: most updates
   * repeat a name or fail to beat a best score, and those cost no transaction at all.
   */
  private planUpdate(
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): UpdatePlan | { ok: false; reason: 'too_many_properties' } {
    const existing = this.profile(userId);
    const added = props.filter((p) => !existing.has(p.key)).length;
    if (added > 0 && existing.size + added > maxProperties) {
      return { ok: false, reason: 'too_many_properties' };
    }
    const plan: UpdatePlan = { ok: true, profile: existing, props: [], scores: [] };
    for (const p of props) {
      const value = p.operator
        ? combineProperty(p.operator, p.order ?? 'desc', existing.get(p.key), p.value)
        : p.value;
      if (existing.get(p.key) !== value) plan.props.push({ key: p.key, value });
    }
    for (const s of scores) {
      const board = this.boardForWrite(s.board);
      const oldKey = board.keys.get(userId) ?? null;
      let newKey: number;
      if (s.operator === 'set') newKey = s.key;
      else if (s.operator === 'incr') newKey = (oldKey ?? 0) + s.key;
      else newKey = oldKey === null ? s.key : Math.min(oldKey, s.key);
      if (newKey === 0) newKey = 0;
      const oldRank = oldKey === null ? 0 : board.index.before(oldKey, userId) + 1;
      plan.scores.push({ at: s.board, board, oldKey, oldRank, newKey });
    }
    return plan;
  }

  async updateProperties(
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): Promise<UpdateResult> {
    const plan = this.planUpdate(userId, props, scores, maxProperties);
    if (!plan.ok) return plan;
    const changed = plan.scores.filter((s) => s.newKey !== s.oldKey);
    // Memory follows the table as soon as the table has the change, so that the next update sees
    // it whether or not this one is committed yet.
    const apply = (): BoardMove[] => {
      for (const p of plan.props) plan.profile.set(p.key, p.value);
      for (const s of changed) {
        if (s.oldKey !== null) s.board.index.remove(s.oldKey, userId);
        s.board.index.insert(s.newKey, userId);
        s.board.keys.set(userId, s.newKey);
      }
      return plan.scores.map((s) => ({
        board: s.at,
        oldRank: s.oldRank,
        newRank: s.newKey === s.oldKey ? s.oldRank : s.board.index.before(s.newKey, userId) + 1,
        oldKey: s.oldKey,
        newKey: s.newKey,
        total: s.board.index.size,
      }));
    };
    if (plan.props.length === 0 && changed.length === 0) return { ok: true, moves: apply() };
    const undo = () => {
      // Read again from the table, which the transaction's loss took back.
      this.profiles.delete(userId);
      for (const s of changed) {
        s.board.index.remove(s.newKey, userId);
        if (s.oldKey === null) {
          s.board.keys.delete(userId);
        } else {
          s.board.index.insert(s.oldKey, userId);
          s.board.keys.set(userId, s.oldKey);
        }
      }
    };
    // One savepoint: the properties and the scores go in together or not at all.
    const moves = await this.written(() => {
      for (const p of plan.props) this.st.putProp.run(userId, p.key, p.value);
      for (const s of changed) this.st.putScore.run({ ...s.at, userId, key: s.newKey });
      return apply();
    }, undo);
    return { ok: true, moves };
  }

  async rankOf(board: BoardKey, userId: string): Promise<BoardEntry | null> {
    const entry = this.boards.get(boardName(board));
    const key = entry?.keys.get(userId);
    if (!entry || key === undefined) return null;
    return { userId, key, rank: entry.index.before(key, userId) + 1 };
  }

  async count(board: BoardKey): Promise<number> {
    return this.index(board)?.size ?? 0;
  }

  async aroundRank(
    board: BoardKey,
    userId: string,
    above: number,
    below: number,
  ): Promise<BoardEntry[] | null> {
    const me = await this.rankOf(board, userId);
    if (!me) return null;
    const from = Math.max(1, me.rank - above);
    return this.page(board, from - 1, me.rank + below - from + 1);
  }

  private page(board: BoardKey, from: number, count: number): BoardEntry[] {
    const index = this.index(board);
    if (!index) return [];
    return index
      .slice(from, count)
      .map((e, i) => ({ userId: e.id, key: e.key, rank: from + 1 + i }));
  }

  async rangeByRank(board: BoardKey, from: number, to: number): Promise<BoardEntry[]> {
    if (to < from) return [];
    return this.page(board, from - 1, to - from + 1);
  }

  async rangeByKey(
    board: BoardKey,
    min: number,
    minInclusive: boolean,
    max: number,
    maxInclusive: boolean,
    offset: number,
    count: number,
  ): Promise<BoardEntry[]> {
    const index = this.index(board);
    if (!index) return [];
    // The interval's entries lie side by side in board order: [start, end).
    const start = index.countBelow(min, !minInclusive);
    const end = index.countBelow(max, maxInclusive);
    const from = start + offset;
    return from >= end ? [] : this.page(board, from, Math.min(count, end - from));
  }

  async saveGameSession(
    userId: string,
    sessionId: string | null,
    newId: string,
    data: GameSessionData,
    now: number,
  ): Promise<string> {
    const actions = JSON.stringify(data.actions);
    if (sessionId !== null) {
      const row = this.st.getSession.get(sessionId) as { user_id: string } | undefined;
      if (row && row.user_id === userId) {
        await this.written(() =>
          this.st.updateSession.run(data.sessionTime, data.launchCount, actions, now, sessionId),
        );
        return sessionId;
      }
    }
    await this.written(() =>
      this.st.insertSession.run(
        newId,
        userId,
        data.sessionTime,
        data.launchCount,
        actions,
        now,
        now,
      ),
    );
    return newId;
  }

  async appendLog(
    userId: string,
    appId: number,
    fields: Record<string, string>,
    now: number,
  ): Promise<void> {
    await this.written(() => this.st.appendLog.run(userId, appId, now, JSON.stringify(fields)));
  }

  // One process per file, so the allowances can live in its memory; a restart forgives them.
  private readonly quota = new MemoryQuota();

  async takeQuota(
    subject: string,
    amounts: Amounts,
    allowances: Allowances,
    keep: number,
    now: number,
  ): Promise<Taken> {
    return this.quota.take(subject, amounts, allowances, keep, now);
  }

  async purge(keep: Map<number, string[]>, now: number): Promise<void> {
    // Each step waits for its commit, which lets the event loop run in between.
    const drain = async (run: () => number) => {
      while (this.db.open && (await this.written(run)) >= PURGE_BATCH);
    };
    for (const [name, { key }] of [...this.boards]) {
      const live = keep.get(key.boardId);
      if (!live || live.includes(key.season)) continue;
      // Nobody reads a finished season any more; its rows go in the background.
      this.boards.delete(name);
      await drain(() => this.st.dropSeason.run(key.appId, key.boardId, key.season).changes);
    }
    await drain(() => this.st.dropTokens.run(now).changes);
    await drain(() => this.st.dropLogs.run(now - LOG_RETENTION_MS).changes);
    await drain(() => this.st.dropSessions.run(now - SESSION_RETENTION_MS).changes);
  }

  /** Fails while the file takes no writes, or while the last write failed for its sake. */
  async ping(): Promise<void> {
    await this.batch.run(() => this.st.probe.run(Date.now()));
    // The probe's success says nothing about writes that need room.
    const fault = this.writeFault;
    if (fault && Date.now() - fault.at < WRITE_FAULT_HOLD_MS) {
      throw new Error(`writes are failing: ${fault.message}`);
    }
  }

  async close(): Promise<void> {
    this.batch.flush();
    if (this.db.open) this.db.close();
  }
}
