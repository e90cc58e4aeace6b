import fs from 'node:fs';
import path from 'node:path';
import Database from 'better-sqlite3';
import { Fact, dayOf } from './events';
import {
  AdCounter,
  ConsoleStore,
  DayCounters,
  LevelCounters,
  LevelVersionCounters,
  LevelEntry,
  LevelSetVersion,
  Login,
  PlayerRecord,
  RemoteChange,
  RevenueCounter,
  SESSIONS_KEPT,
  SESSION_RETENTION_MS,
  SessionRecord,
} from './store';

/**
 * Distinct players per level over any range without a DISTINCT over millions of rows: each
 * player's first start of a level on a day is counted once, under that day and the day of the
 * player's previous start of the level (-1 for none). The players who started a level between
 * `from` and `to` are then exactly the counts of those days whose previous day lies before `from`:
 * each of them has one first day inside the range.
 */
const SCHEMA = `
CREATE TABLE IF NOT EXISTS players (
  user_id TEXT PRIMARY KEY,
  app_id INTEGER NOT NULL,
  created_day INTEGER,
  created_at INTEGER,
  last_seen INTEGER NOT NULL,
  last_day INTEGER NOT NULL
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS daily (
  day INTEGER NOT NULL,
  metric TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, metric)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS levels (
  day INTEGER NOT NULL,
  level INTEGER NOT NULL,
  starts INTEGER NOT NULL DEFAULT 0,
  wins INTEGER NOT NULL DEFAULT 0,
  losses INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (day, level)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS reach (
  day INTEGER NOT NULL,
  level INTEGER NOT NULL,
  prev INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, level, prev)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS last_start (
  user_id TEXT NOT NULL,
  level INTEGER NOT NULL,
  day INTEGER NOT NULL,
  PRIMARY KEY (user_id, level)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS level_versions (
  day INTEGER NOT NULL,
  level INTEGER NOT NULL,
  version INTEGER NOT NULL,
  starts INTEGER NOT NULL DEFAULT 0,
  wins INTEGER NOT NULL DEFAULT 0,
  losses INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (day, level, version)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS reach_versions (
  day INTEGER NOT NULL,
  level INTEGER NOT NULL,
  version INTEGER NOT NULL,
  prev INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, level, version, prev)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS last_start_versions (
  user_id TEXT NOT NULL,
  level INTEGER NOT NULL,
  version INTEGER NOT NULL,
  day INTEGER NOT NULL,
  PRIMARY KEY (user_id, level, version)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS ads (
  day INTEGER NOT NULL,
  type TEXT NOT NULL,
  placement TEXT NOT NULL,
  state TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, type, placement, state)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS revenue (
  day INTEGER NOT NULL,
  currency TEXT NOT NULL,
  micros INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, currency)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  user_id TEXT NOT NULL,
  day INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  session_time REAL NOT NULL,
  launch_count INTEGER NOT NULL,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS sessions_by_user ON sessions(user_id, created_at);
CREATE INDEX IF NOT EXISTS sessions_by_age ON sessions(updated_at);
CREATE TABLE IF NOT EXISTS session_lengths (
  day INTEGER NOT NULL,
  seconds INTEGER NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (day, seconds)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS remote_changes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  at INTEGER NOT NULL,
  who TEXT NOT NULL,
  rollback_of INTEGER,
  before TEXT NOT NULL,
  after TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS level_sets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  app_id INTEGER NOT NULL,
  at INTEGER NOT NULL,
  who TEXT NOT NULL,
  note TEXT NOT NULL,
  rollback_of INTEGER,
  levels TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS level_sets_by_app ON level_sets(app_id, id);
CREATE TABLE IF NOT EXISTS logins (
  hash TEXT PRIMARY KEY,
  who TEXT NOT NULL,
  csrf TEXT NOT NULL,
  expires_at INTEGER NOT NULL
);
`;

function prepare(db: Database.Database) {
  return {
    insertPlayer: db.prepare(
      `INSERT INTO players (user_id, app_id, created_day, created_at, last_seen, last_day)
         VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(user_id) DO NOTHING`,
    ),
    getPlayer: db.prepare(
      'SELECT app_id, created_day, created_at, last_seen, last_day FROM players WHERE user_id = ?',
    ),
    seen: db.prepare('UPDATE players SET last_seen = ?, last_day = ? WHERE user_id = ?'),
    bump: db.prepare(
      `INSERT INTO daily (day, metric, n) VALUES (?, ?, 1)
         ON CONFLICT(day, metric) DO UPDATE SET n = n + 1`,
    ),
    level: {
      PLAY: db.prepare(
        `INSERT INTO levels (day, level, starts) VALUES (?, ?, 1)
           ON CONFLICT(day, level) DO UPDATE SET starts = starts + 1`,
      ),
      WIN: db.prepare(
        `INSERT INTO levels (day, level, wins) VALUES (?, ?, 1)
           ON CONFLICT(day, level) DO UPDATE SET wins = wins + 1`,
      ),
      LOSE: db.prepare(
        `INSERT INTO levels (day, level, losses) VALUES (?, ?, 1)
           ON CONFLICT(day, level) DO UPDATE SET losses = losses + 1`,
      ),
    },
    playsOfVersion: {
      PLAY: db.prepare(
        `INSERT INTO level_versions (day, level, version, starts) VALUES (?, ?, ?, 1)
           ON CONFLICT(day, level, version) DO UPDATE SET starts = starts + 1`,
      ),
      WIN: db.prepare(
        `INSERT INTO level_versions (day, level, version, wins) VALUES (?, ?, ?, 1)
           ON CONFLICT(day, level, version) DO UPDATE SET wins = wins + 1`,
      ),
      LOSE: db.prepare(
        `INSERT INTO level_versions (day, level, version, losses) VALUES (?, ?, ?, 1)
           ON CONFLICT(day, level, version) DO UPDATE SET losses = losses + 1`,
      ),
    },
    lastStartVersion: db.prepare(
      'SELECT day FROM last_start_versions WHERE user_id = ? AND level = ? AND version = ?',
    ),
    putLastStartVersion: db.prepare(
      `INSERT INTO last_start_versions (user_id, level, version, day) VALUES (?, ?, ?, ?)
         ON CONFLICT(user_id, level, version) DO UPDATE SET day = excluded.day`,
    ),
    reachVersion: db.prepare(
      `INSERT INTO reach_versions (day, level, version, prev, n) VALUES (?, ?, ?, ?, 1)
         ON CONFLICT(day, level, version, prev) DO UPDATE SET n = n + 1`,
    ),
    levelVersions: db.prepare(
      `SELECT level, version, SUM(starts) AS starts, SUM(wins) AS wins, SUM(losses) AS losses
         FROM level_versions WHERE day BETWEEN ? AND ? GROUP BY level, version`,
    ),
    playersVersions: db.prepare(
      `SELECT level, version, SUM(n) AS n FROM reach_versions
         WHERE day BETWEEN ? AND ? AND prev < ? GROUP BY level, version`,
    ),
    lastStart: db.prepare('SELECT day FROM last_start WHERE user_id = ? AND level = ?'),
    putLastStart: db.prepare(
      `INSERT INTO last_start (user_id, level, day) VALUES (?, ?, ?)
         ON CONFLICT(user_id, level) DO UPDATE SET day = excluded.day`,
    ),
    reach: db.prepare(
      `INSERT INTO reach (day, level, prev, n) VALUES (?, ?, ?, 1)
         ON CONFLICT(day, level, prev) DO UPDATE SET n = n + 1`,
    ),
    ad: db.prepare(
      `INSERT INTO ads (day, type, placement, state, n) VALUES (?, ?, ?, ?, 1)
         ON CONFLICT(day, type, placement, state) DO UPDATE SET n = n + 1`,
    ),
    revenue: db.prepare(
      `INSERT INTO revenue (day, currency, micros, n) VALUES (?, ?, ?, 1)
         ON CONFLICT(day, currency) DO UPDATE SET micros = micros + excluded.micros, n = n + 1`,
    ),
    getSession: db.prepare('SELECT day, seconds FROM sessions WHERE id = ?'),
    insertSession: db.prepare(
      `INSERT INTO sessions (id, user_id, day, seconds, session_time, launch_count, created_at,
           updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    ),
    updateSession: db.prepare(
      `UPDATE sessions SET seconds = ?, session_time = ?, launch_count = ?, updated_at = ?
         WHERE id = ?`,
    ),
    length: db.prepare(
      `INSERT INTO session_lengths (day, seconds, n) VALUES (?, ?, ?)
         ON CONFLICT(day, seconds) DO UPDATE SET n = n + excluded.n`,
    ),
    days: db.prepare('SELECT day, metric, n FROM daily WHERE day BETWEEN ? AND ?'),
    lengths: db.prepare(
      `SELECT seconds, SUM(n) AS n FROM session_lengths WHERE day BETWEEN ? AND ?
         GROUP BY seconds`,
    ),
    levels: db.prepare(
      `SELECT level, SUM(starts) AS starts, SUM(wins) AS wins, SUM(losses) AS losses
         FROM levels WHERE day BETWEEN ? AND ? GROUP BY level`,
    ),
    players: db.prepare(
      `SELECT level, SUM(n) AS n FROM reach WHERE day BETWEEN ? AND ? AND prev < ?
         GROUP BY level`,
    ),
    ads: db.prepare('SELECT day, type, placement, state, n FROM ads WHERE day BETWEEN ? AND ?'),
    revenueRange: db.prepare(
      'SELECT day, currency, micros, n FROM revenue WHERE day BETWEEN ? AND ?',
    ),
    sessions: db.prepare(
      `SELECT id, created_at, updated_at, session_time, launch_count FROM sessions
         WHERE user_id = ? ORDER BY created_at DESC, id DESC LIMIT ?`,
    ),
    apps: db.prepare('SELECT DISTINCT app_id FROM players ORDER BY app_id'),
    lastChange: db.prepare('SELECT id, after FROM remote_changes ORDER BY id DESC LIMIT 1'),
    history: db.prepare('SELECT * FROM remote_changes ORDER BY id DESC LIMIT ?'),
    change: db.prepare('SELECT * FROM remote_changes WHERE id = ?'),
    addChange: db.prepare(
      'INSERT INTO remote_changes (at, who, rollback_of, before, after) VALUES (?, ?, ?, ?, ?)',
    ),
    levelHistory: db.prepare('SELECT * FROM level_sets WHERE app_id = ? ORDER BY id DESC LIMIT ?'),
    levelVersion: db.prepare('SELECT * FROM level_sets WHERE id = ?'),
    addLevelSet: db.prepare(
      'INSERT INTO level_sets (app_id, at, who, note, rollback_of, levels) VALUES (?, ?, ?, ?, ?, ?)',
    ),
    saveLogin: db.prepare('INSERT INTO logins (hash, who, csrf, expires_at) VALUES (?, ?, ?, ?)'),
    getLogin: db.prepare(
      'SELECT who, csrf, expires_at FROM logins WHERE hash = ? AND expires_at > ?',
    ),
    dropLogin: db.prepare('DELETE FROM logins WHERE hash = ?'),
    dropLogins: db.prepare('DELETE FROM logins WHERE expires_at <= ?'),
    dropSessions: db.prepare('DELETE FROM sessions WHERE updated_at < ?'),
  };
}

interface PlayerRow {
  app_id: number;
  created_day: number | null;
  created_at: number | null;
  last_seen: number;
  last_day: number;
}

interface ChangeRow {
  id: number;
  at: number;
  who: string;
  rollback_of: number | null;
  before: string;
  after: string;
}

function change(row: ChangeRow): RemoteChange {
  return {
    id: row.id,
    at: row.at,
    who: row.who,
    rollbackOf: row.rollback_of,
    before: JSON.parse(row.before),
    after: JSON.parse(row.after),
  };
}

/** The console's tables, in a file of their own beside the game's. */
export class SqliteConsoleStore implements ConsoleStore {
  private readonly db: Database.Database;
  private readonly st: ReturnType<typeof prepare>;
  private readonly tx: <A extends unknown[]>(fn: (...a: A) => void) => (...a: A) => void;

  constructor(file: string) {
    if (file !== ':memory:') fs.mkdirSync(path.dirname(file), { recursive: true });
    this.db = new Database(file);
    this.db.pragma('journal_mode = WAL');
    this.db.pragma('synchronous = NORMAL');
    this.db.exec(SCHEMA);
    this.st = prepare(this.db);
    this.tx = (fn) => this.db.transaction(fn) as never;
    this.seenTx = this.tx(this.seenSync);
    this.sessionTx = this.tx(this.sessionSync);
    this.factTx = this.tx(this.factSync);
  }

  /** The console's file, for the tables kept beside these (experiments). */
  get database(): Database.Database {
    return this.db;
  }

  /** Bulk loading (the benchmark): many records in one transaction. */
  batch(fn: () => void): void {
    this.db.transaction(fn)();
  }

  private readonly seenTx: (userId: string, appId: number, now: number, isNew: boolean) => void;
  private readonly sessionTx: (...a: Parameters<SqliteConsoleStore['sessionSync']>) => void;
  private readonly factTx: (userId: string, fact: Fact, now: number) => void;

  readonly seenSync = (userId: string, appId: number, now: number, isNew: boolean): void => {
    const day = dayOf(now);
    if (isNew) {
      if (this.st.insertPlayer.run(userId, appId, day, now, now, day).changes === 1) {
        this.st.bump.run(day, 'new');
        this.st.bump.run(day, 'active');
      }
      return;
    }
    const row = this.st.getPlayer.get(userId) as PlayerRow | undefined;
    if (!row) {
      // Created before the console kept count: active, but of no known cohort.
      this.st.insertPlayer.run(userId, appId, null, null, now, day);
      this.st.bump.run(day, 'active');
      return;
    }
    if (row.last_day >= day) {
      this.st.seen.run(now, row.last_day, userId);
      return;
    }
    this.st.seen.run(now, day, userId);
    this.st.bump.run(day, 'active');
    if (row.created_day !== null) {
      const after = day - row.created_day;
      if (after === 1) this.st.bump.run(row.created_day, 'back1');
      if (after === 7) this.st.bump.run(row.created_day, 'back7');
    }
  };

  readonly sessionSync = (
    userId: string,
    sessionId: string,
    seconds: number,
    sessionTime: number,
    launchCount: number,
    now: number,
  ): void => {
    const old = this.st.getSession.get(sessionId) as { day: number; seconds: number } | undefined;
    if (old) {
      this.st.updateSession.run(seconds, sessionTime, launchCount, now, sessionId);
      if (old.seconds !== seconds) {
        this.st.length.run(old.day, old.seconds, -1);
        this.st.length.run(old.day, seconds, 1);
      }
      return;
    }
    const day = dayOf(now);
    this.st.insertSession.run(sessionId, userId, day, seconds, sessionTime, launchCount, now, now);
    const player = this.st.getPlayer.get(userId) as PlayerRow | undefined;
    this.st.bump.run(day, player?.created_day === day ? 'sessions_new' : 'sessions_returning');
    this.st.length.run(day, seconds, 1);
  };

  readonly factSync = (userId: string, fact: Fact, now: number): void => {
    const day = dayOf(now);
    if (fact.kind === 'play') {
      this.st.level[fact.state].run(day, fact.level);
      if (fact.version !== null)
        this.st.playsOfVersion[fact.state].run(day, fact.level, fact.version);
      if (fact.state !== 'PLAY') return;
      for (const level of [fact.level, 0]) {
        const last = this.st.lastStart.get(userId, level) as { day: number } | undefined;
        if (last && last.day >= day) continue;
        this.st.putLastStart.run(userId, level, day);
        this.st.reach.run(day, level, last ? last.day : -1);
      }
      if (fact.version !== null) {
        const last = this.st.lastStartVersion.get(userId, fact.level, fact.version) as
          { day: number } | undefined;
        if (last && last.day >= day) return;
        this.st.putLastStartVersion.run(userId, fact.level, fact.version, day);
        this.st.reachVersion.run(day, fact.level, fact.version, last ? last.day : -1);
      }
    } else if (fact.kind === 'ad') {
      this.st.ad.run(day, fact.type, fact.placement, fact.state);
    } else {
      this.st.revenue.run(day, fact.currency, fact.micros);
    }
  };

  async playerCreated(userId: string, appId: number, now: number): Promise<void> {
    this.seenTx(userId, appId, now, true);
  }

  async playerSeen(userId: string, appId: number, now: number): Promise<void> {
    this.seenTx(userId, appId, now, false);
  }

  async sessionSaved(
    userId: string,
    sessionId: string,
    seconds: number,
    sessionTime: number,
    launchCount: number,
    now: number,
  ): Promise<void> {
    this.sessionTx(userId, sessionId, seconds, sessionTime, launchCount, now);
  }

  async recordFact(userId: string, fact: Fact, now: number): Promise<void> {
    this.factTx(userId, fact, now);
  }

  async days(from: number, to: number): Promise<DayCounters[]> {
    const byDay = new Map<number, DayCounters>();
    for (const r of this.st.days.all(from, to) as { day: number; metric: string; n: number }[]) {
      let d = byDay.get(r.day);
      if (!d) byDay.set(r.day, (d = emptyDay(r.day)));
      applyMetric(d, r.metric, r.n);
    }
    return [...byDay.values()].sort((a, b) => a.day - b.day);
  }

  async sessionLengths(from: number, to: number): Promise<Map<number, number>> {
    const out = new Map<number, number>();
    for (const r of this.st.lengths.all(from, to) as { seconds: number; n: number }[]) {
      if (r.n > 0) out.set(r.seconds, r.n);
    }
    return out;
  }

  async levels(from: number, to: number): Promise<LevelCounters[]> {
    const out = new Map<number, LevelCounters>();
    const row = (level: number) => {
      let r = out.get(level);
      if (!r) out.set(level, (r = { level, starts: 0, wins: 0, losses: 0, players: 0 }));
      return r;
    };
    for (const r of this.st.levels.all(from, to) as LevelCounters[]) {
      Object.assign(row(r.level), { starts: r.starts, wins: r.wins, losses: r.losses });
    }
    for (const r of this.st.players.all(from, to, from) as { level: number; n: number }[]) {
      row(r.level).players = r.n;
    }
    return [...out.values()].sort((a, b) => a.level - b.level);
  }

  async levelVersions(from: number, to: number): Promise<LevelVersionCounters[]> {
    const out = new Map<string, LevelVersionCounters>();
    const row = (level: number, version: number) => {
      const key = `${level}:${version}`;
      let r = out.get(key);
      if (!r) out.set(key, (r = { level, version, starts: 0, wins: 0, losses: 0, players: 0 }));
      return r;
    };
    for (const r of this.st.levelVersions.all(from, to) as LevelVersionCounters[]) {
      Object.assign(row(r.level, r.version), { starts: r.starts, wins: r.wins, losses: r.losses });
    }
    type Reached = { level: number; version: number; n: number };
    for (const r of this.st.playersVersions.all(from, to, from) as Reached[]) {
      row(r.level, r.version).players = r.n;
    }
    return [...out.values()].sort((a, b) => a.level - b.level || a.version - b.version);
  }

  async ads(from: number, to: number): Promise<AdCounter[]> {
    return this.st.ads.all(from, to) as AdCounter[];
  }

  async revenue(from: number, to: number): Promise<RevenueCounter[]> {
    return this.st.revenueRange.all(from, to) as RevenueCounter[];
  }

  async player(userId: string): Promise<PlayerRecord | null> {
    const row = this.st.getPlayer.get(userId) as PlayerRow | undefined;
    if (!row) return null;
    return { userId, appId: row.app_id, createdAt: row.created_at, lastSeen: row.last_seen };
  }

  async sessions(userId: string, limit: number): Promise<SessionRecord[]> {
    const rows = this.st.sessions.all(userId, Math.min(limit, SESSIONS_KEPT)) as {
      id: string;
      created_at: number;
      updated_at: number;
      session_time: number;
      launch_count: number;
    }[];
    return rows.map((r) => ({
      id: r.id,
      createdAt: r.created_at,
      updatedAt: r.updated_at,
      sessionTime: r.session_time,
      launchCount: r.launch_count,
    }));
  }

  async apps(): Promise<number[]> {
    return (this.st.apps.all() as { app_id: number }[]).map((r) => r.app_id);
  }

  async remoteValues(): Promise<Record<string, string>> {
    const row = this.st.lastChange.get() as { after: string } | undefined;
    return row ? JSON.parse(row.after) : {};
  }

  async remoteHistory(limit: number): Promise<RemoteChange[]> {
    return (this.st.history.all(limit) as ChangeRow[]).map(change);
  }

  async remoteChange(id: number): Promise<RemoteChange | null> {
    const row = this.st.change.get(id) as ChangeRow | undefined;
    return row ? change(row) : null;
  }

  async remoteHead(): Promise<{ revision: number; values: Record<string, string> }> {
    const row = this.st.lastChange.get() as { id: number; after: string } | undefined;
    return row ? { revision: row.id, values: JSON.parse(row.after) } : { revision: 0, values: {} };
  }

  async remoteSet(
    after: Record<string, string>,
    who: string,
    rollbackOf: number | null,
    now: number,
    basedOn?: number,
  ): Promise<RemoteChange | null> {
    return this.db.transaction(() => {
      const last = this.st.lastChange.get() as { id: number; after: string } | undefined;
      if (basedOn !== undefined && (last?.id ?? 0) !== basedOn) return null;
      const before = last ? last.after : '{}';
      const text = JSON.stringify(after);
      const id = Number(this.st.addChange.run(now, who, rollbackOf, before, text).lastInsertRowid);
      return { id, at: now, who, rollbackOf, before: JSON.parse(before), after };
    })();
  }

  async levelHead(appId: number): Promise<LevelSetVersion | null> {
    return (await this.levelHistory(appId, 1))[0] ?? null;
  }

  async levelHistory(appId: number, limit: number): Promise<LevelSetVersion[]> {
    return (this.st.levelHistory.all(appId, limit) as LevelSetRow[]).map(levelSet);
  }

  async levelVersion(id: number): Promise<LevelSetVersion | null> {
    const row = this.st.levelVersion.get(id) as LevelSetRow | undefined;
    return row ? levelSet(row) : null;
  }

  async levelPublish(
    appId: number,
    levels: LevelEntry[],
    who: string,
    note: string,
    rollbackOf: number | null,
    now: number,
    basedOn: number,
  ): Promise<LevelSetVersion | null> {
    return this.db.transaction(() => {
      const last = this.st.levelHistory.get(appId, 1) as LevelSetRow | undefined;
      if ((last?.id ?? 0) !== basedOn) return null;
      const id = Number(
        this.st.addLevelSet.run(appId, now, who, note, rollbackOf, JSON.stringify(levels))
          .lastInsertRowid,
      );
      return { id, appId, at: now, who, note, rollbackOf, levels };
    })();
  }

  async saveLogin(hash: string, login: Login): Promise<void> {
    this.st.dropLogins.run(Date.now());
    this.st.saveLogin.run(hash, login.who, login.csrf, login.expiresAt);
  }

  async getLogin(hash: string, now: number): Promise<Login | null> {
    const row = this.st.getLogin.get(hash, now) as
      { who: string; csrf: string; expires_at: number } | undefined;
    return row ? { who: row.who, csrf: row.csrf, expiresAt: row.expires_at } : null;
  }

  async dropLogin(hash: string): Promise<void> {
    this.st.dropLogin.run(hash);
  }

  /** Sessions go when the game's own copies do. */
  purge(now: number): void {
    this.st.dropSessions.run(now - SESSION_RETENTION_MS);
  }

  async close(): Promise<void> {
    if (this.db.open) this.db.close();
  }
}

interface LevelSetRow {
  id: number;
  app_id: number;
  at: number;
  who: string;
  note: string;
  rollback_of: number | null;
  levels: string;
}

function levelSet(r: LevelSetRow): LevelSetVersion {
  return {
    id: r.id,
    appId: r.app_id,
    at: r.at,
    who: r.who,
    note: r.note,
    rollbackOf: r.rollback_of,
    levels: JSON.parse(r.levels),
  };
}

export function emptyDay(day: number): DayCounters {
  return {
    day,
    newPlayers: 0,
    activePlayers: 0,
    newSessions: 0,
    returningSessions: 0,
    back1: 0,
    back7: 0,
  };
}

export function applyMetric(d: DayCounters, metric: string, n: number): void {
  if (metric === 'new') d.newPlayers = n;
  else if (metric === 'active') d.activePlayers = n;
  else if (metric === 'sessions_new') d.newSessions = n;
  else if (metric === 'sessions_returning') d.returningSessions = n;
  else if (metric === 'back1') d.back1 = n;
  else if (metric === 'back7') d.back7 = n;
}
