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
} from './types';

const LOG_RETENTION_MS = 30 * 86400000;
const SESSION_RETENTION_MS = 90 * 86400000;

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
CREATE TABLE IF NOT EXISTS board_sizes (
  app_id INTEGER NOT NULL,
  board_id INTEGER NOT NULL,
  season TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (app_id, board_id, season)
) WITHOUT ROWID;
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
    oneProp: db.prepare('SELECT value FROM properties WHERE user_id = ? AND key = ?'),
    countProps: db.prepare('SELECT COUNT(*) AS n FROM properties WHERE user_id = ?'),
    putProp: db.prepare(
      `INSERT INTO properties (user_id, key, value) VALUES (?, ?, ?)
         ON CONFLICT(user_id, key) DO UPDATE SET value = excluded.value`,
    ),
    getScore: db.prepare(`SELECT sort_key FROM scores WHERE ${board} AND user_id = @userId`),
    putScore: db.prepare(
      `INSERT INTO scores (app_id, board_id, season, user_id, sort_key)
         VALUES (@appId, @boardId, @season, @userId, @key)
         ON CONFLICT(app_id, board_id, season, user_id) DO UPDATE SET sort_key = excluded.sort_key`,
    ),
    // Two index range counts: SQLite plans each as a covering-index search, which the
    // equivalent OR form does not get.
    rankOf: db.prepare(
      `SELECT (SELECT COUNT(*) FROM scores WHERE ${board} AND sort_key < @key)
            + (SELECT COUNT(*) FROM scores WHERE ${board} AND sort_key = @key AND user_id < @userId)
         AS n`,
    ),
    // Counting a board's rows costs as much as the board is long; every write needs the total.
    count: db.prepare(`SELECT COALESCE((SELECT n FROM board_sizes WHERE ${board}), 0) AS n`),
    grow: db.prepare(
      `INSERT INTO board_sizes (app_id, board_id, season, n) VALUES (@appId, @boardId, @season, 1)
       ON CONFLICT(app_id, board_id, season) DO UPDATE SET n = n + 1`,
    ),
    range: db.prepare(
      `SELECT user_id, sort_key FROM scores WHERE ${board}
         ORDER BY sort_key, user_id LIMIT @limit OFFSET @offset`,
    ),
    // Four variants rather than string-built bounds: the SQL text stays fixed.
    rangeKey: {
      ii: db.prepare(
        `SELECT user_id, sort_key FROM scores WHERE ${board} AND sort_key >= @min AND sort_key <= @max
           ORDER BY sort_key, user_id LIMIT @limit OFFSET @offset`,
      ),
      ie: db.prepare(
        `SELECT user_id, sort_key FROM scores WHERE ${board} AND sort_key >= @min AND sort_key < @max
           ORDER BY sort_key, user_id LIMIT @limit OFFSET @offset`,
      ),
      ei: db.prepare(
        `SELECT user_id, sort_key FROM scores WHERE ${board} AND sort_key > @min AND sort_key <= @max
           ORDER BY sort_key, user_id LIMIT @limit OFFSET @offset`,
      ),
      ee: db.prepare(
        `SELECT user_id, sort_key FROM scores WHERE ${board} AND sort_key > @min AND sort_key < @max
           ORDER BY sort_key, user_id LIMIT @limit OFFSET @offset`,
      ),
    },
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
    seasons: db.prepare('SELECT DISTINCT season FROM board_sizes WHERE board_id = ?'),
    dropSeason: db.prepare('DELETE FROM scores WHERE board_id = ? AND season = ?'),
    dropSize: db.prepare('DELETE FROM board_sizes WHERE board_id = ? AND season = ?'),
    dropTokens: db.prepare('DELETE FROM tokens WHERE expires_at <= ?'),
    dropLogs: db.prepare('DELETE FROM logs WHERE at < ?'),
    dropSessions: db.prepare('DELETE FROM game_sessions WHERE updated_at < ?'),
  };
}

type Statements = ReturnType<typeof prepare>;

interface ScoreRow {
  user_id: string;
  sort_key: number;
}

/** The embedded engine: one file, one process. Every statement is prepared and parameterised. */
export class SqliteStorage implements Storage {
  readonly kind = 'sqlite' as const;
  private readonly db: Database.Database;
  private readonly st: Statements;
  private readonly updateTx: (...a: Parameters<SqliteStorage['applyUpdate']>) => UpdateResult;

  constructor(file: string) {
    if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
    this.db = new Database(file);
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = NORMAL');
    this.db.pragma('foreign_keys = ON');
    this.db.exec(SCHEMA);
    this.st = prepare(this.db);
    this.updateTx = this.db.transaction(this.applyUpdate);
  }

  async createUser(user: NewUser, device: DeviceInfo): Promise<void> {
    this.st.insertUser.run({ ...user, ...device });
  }

  async touchUser(userId: string, device: DeviceInfo, now: number): Promise<void> {
    this.st.touchUser.run({ id: userId, now, ...device });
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
    this.st.saveToken.run(hash, r.userId, r.appId, r.expiresAt);
  }

  async lookupToken(hash: string, now: number): Promise<TokenRecord | null> {
    const row = this.st.lookupToken.get(hash, now) as
      { user_id: string; app_id: number; expires_at: number } | undefined;
    return row ? { userId: row.user_id, appId: row.app_id, expiresAt: row.expires_at } : null;
  }

  async getProperties(
    ids: string[],
    keys: string[] | null,
  ): Promise<Map<string, Record<string, string>>> {
    const out = new Map<string, Record<string, string>>();
    for (const id of ids) {
      const props: Record<string, string> = {};
      if (keys === null) {
        for (const row of this.st.allProps.all(id) as { key: string; value: string }[]) {
          props[row.key] = row.value;
        }
      } else {
        for (const key of keys) {
          const row = this.st.oneProp.get(id, key) as { value: string } | undefined;
          if (row) props[key] = row.value;
        }
      }
      out.set(id, props);
    }
    return out;
  }

  private readonly applyUpdate = (
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): UpdateResult => {
    const existing = new Map<string, string>();
    for (const p of props) {
      const row = this.st.oneProp.get(userId, p.key) as { value: string } | undefined;
      if (row) existing.set(p.key, row.value);
    }
    const have = (this.st.countProps.get(userId) as { n: number }).n;
    const added = props.filter((p) => !existing.has(p.key)).length;
    if (have + added > maxProperties) return { ok: false, reason: 'too_many_properties' };
    for (const p of props) {
      const value = p.operator
        ? combineProperty(p.operator, p.order ?? 'desc', existing.get(p.key), p.value)
        : p.value;
      this.st.putProp.run(userId, p.key, value);
    }
    const moves: BoardMove[] = [];
    for (const s of scores) {
      const at = { ...s.board, userId };
      const before = this.st.getScore.get(at) as { sort_key: number } | undefined;
      const oldKey = before ? before.sort_key : null;
      const oldRank = oldKey === null ? 0 : this.rankSync(s.board, userId, oldKey);
      let newKey: number;
      if (s.operator === 'set') newKey = s.key;
      else if (s.operator === 'incr') newKey = (oldKey ?? 0) + s.key;
      else newKey = oldKey === null ? s.key : Math.min(oldKey, s.key);
      if (newKey === 0) newKey = 0;
      if (newKey !== oldKey) this.st.putScore.run({ ...at, key: newKey });
      if (oldKey === null) this.st.grow.run(s.board);
      const newRank = newKey === oldKey ? oldRank : this.rankSync(s.board, userId, newKey);
      const total = (this.st.count.get(s.board) as { n: number }).n;
      moves.push({ board: s.board, oldRank, newRank, oldKey, newKey, total });
    }
    return { ok: true, moves };
  };

  async updateProperties(
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): Promise<UpdateResult> {
    return this.updateTx(userId, props, scores, maxProperties);
  }

  private rankSync(board: BoardKey, userId: string, key: number): number {
    return (this.st.rankOf.get({ ...board, key, userId }) as { n: number }).n + 1;
  }

  async rankOf(board: BoardKey, userId: string): Promise<BoardEntry | null> {
    const row = this.st.getScore.get({ ...board, userId }) as { sort_key: number } | undefined;
    if (!row) return null;
    return { userId, key: row.sort_key, rank: this.rankSync(board, userId, row.sort_key) };
  }

  async count(board: BoardKey): Promise<number> {
    return (this.st.count.get(board) as { n: number }).n;
  }

  async rangeByRank(board: BoardKey, from: number, to: number): Promise<BoardEntry[]> {
    if (to < from) return [];
    const rows = this.st.range.all({
      ...board,
      limit: to - from + 1,
      offset: from - 1,
    }) as ScoreRow[];
    return rows.map((r, i) => ({ userId: r.user_id, key: r.sort_key, rank: from + i }));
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
    const variant = `${minInclusive ? 'i' : 'e'}${maxInclusive ? 'i' : 'e'}` as 'ii';
    const rows = this.st.rangeKey[variant].all({
      ...board,
      min,
      max,
      limit: count,
      offset,
    }) as ScoreRow[];
    if (rows.length === 0) return [];
    const first = this.rankSync(board, rows[0].user_id, rows[0].sort_key);
    return rows.map((r, i) => ({ userId: r.user_id, key: r.sort_key, rank: first + i }));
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
        this.st.updateSession.run(data.sessionTime, data.launchCount, actions, now, sessionId);
        return sessionId;
      }
    }
    this.st.insertSession.run(newId, userId, data.sessionTime, data.launchCount, actions, now, now);
    return newId;
  }

  async appendLog(
    userId: string,
    appId: number,
    fields: Record<string, string>,
    now: number,
  ): Promise<void> {
    this.st.appendLog.run(userId, appId, now, JSON.stringify(fields));
  }

  async purge(keep: Map<number, string[]>, now: number): Promise<void> {
    this.db.transaction(() => {
      for (const [boardId, seasons] of keep) {
        for (const row of this.st.seasons.all(boardId) as { season: string }[]) {
          if (!seasons.includes(row.season)) {
            this.st.dropSeason.run(boardId, row.season);
            this.st.dropSize.run(boardId, row.season);
          }
        }
      }
      this.st.dropTokens.run(now);
      this.st.dropLogs.run(now - LOG_RETENTION_MS);
      this.st.dropSessions.run(now - SESSION_RETENTION_MS);
    })();
  }

  async ping(): Promise<void> {
    this.db.prepare('SELECT 1').get();
  }

  async close(): Promise<void> {
    if (this.db.open) this.db.close();
  }
}
