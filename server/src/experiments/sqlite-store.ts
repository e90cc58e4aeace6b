import type Database from 'better-sqlite3';
import { dayOf } from '../console/events';
import { CountOp, Experiment, ExperimentState, NewExperiment, valueKeys } from './model';
import type { ExperimentStore, GroupCount, Membership, StartResult } from './store';

const SCHEMA = `
CREATE TABLE IF NOT EXISTS experiments (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  doc TEXT NOT NULL,
  keys TEXT NOT NULL,
  state TEXT NOT NULL,
  started_at INTEGER,
  stopped_at INTEGER,
  rolled_out TEXT
);
CREATE TABLE IF NOT EXISTS experiment_members (
  experiment_id INTEGER NOT NULL,
  user_id TEXT NOT NULL,
  grp TEXT NOT NULL,
  day INTEGER NOT NULL,
  PRIMARY KEY (experiment_id, user_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS experiment_members_by_user ON experiment_members(user_id);
CREATE TABLE IF NOT EXISTS experiment_marks (
  experiment_id INTEGER NOT NULL,
  user_id TEXT NOT NULL,
  mark TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (experiment_id, user_id, mark)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS experiment_counts (
  experiment_id INTEGER NOT NULL,
  grp TEXT NOT NULL,
  day INTEGER NOT NULL,
  counter TEXT NOT NULL,
  n INTEGER NOT NULL,
  PRIMARY KEY (experiment_id, grp, day, counter)
) WITHOUT ROWID;
`;

interface Row {
  id: number;
  doc: string;
  keys: string;
  state: ExperimentState;
  started_at: number | null;
  stopped_at: number | null;
  rolled_out: string | null;
}

function experiment(r: Row): Experiment {
  return {
    ...(JSON.parse(r.doc) as NewExperiment),
    id: r.id,
    state: r.state,
    startedAt: r.started_at,
    stoppedAt: r.stopped_at,
    rolledOut: r.rolled_out,
  };
}

/** The experiments' tables, in the console's file. */
export class SqliteExperimentStore implements ExperimentStore {
  private readonly st;
  private readonly countTx: (userId: string, ops: CountOp[], now: number) => void;

  constructor(private readonly db: Database.Database) {
    db.exec(SCHEMA);
    this.st = {
      insert: db.prepare(
        "INSERT INTO experiments (doc, keys, state) VALUES (?, ?, 'draft') RETURNING *",
      ),
      list: db.prepare('SELECT * FROM experiments ORDER BY id DESC'),
      get: db.prepare('SELECT * FROM experiments WHERE id = ?'),
      running: db.prepare("SELECT * FROM experiments WHERE state = 'running' ORDER BY id"),
      setState: db.prepare(
        `UPDATE experiments SET state = ?, started_at = COALESCE(?, started_at),
           stopped_at = COALESCE(?, stopped_at), rolled_out = COALESCE(?, rolled_out)
           WHERE id = ? RETURNING *`,
      ),
      join: db.prepare(
        `INSERT INTO experiment_members (experiment_id, user_id, grp, day) VALUES (?, ?, ?, ?)
           ON CONFLICT DO NOTHING`,
      ),
      member: db.prepare(
        'SELECT grp, day FROM experiment_members WHERE experiment_id = ? AND user_id = ?',
      ),
      memberships: db.prepare(
        'SELECT experiment_id, grp, day FROM experiment_members WHERE user_id = ? ORDER BY 1',
      ),
      runningMemberships: db.prepare(
        `SELECT m.experiment_id, m.grp, m.day FROM experiment_members m
           JOIN experiments e ON e.id = m.experiment_id
           WHERE m.user_id = ? AND e.state = 'running'`,
      ),
      mark: db.prepare(
        `INSERT INTO experiment_marks (experiment_id, user_id, mark, n) VALUES (?, ?, ?, 1)
           ON CONFLICT DO NOTHING`,
      ),
      tally: db.prepare(
        `INSERT INTO experiment_marks (experiment_id, user_id, mark, n) VALUES (?, ?, ?, 1)
           ON CONFLICT DO UPDATE SET n = n + 1 RETURNING n`,
      ),
      add: db.prepare(
        `INSERT INTO experiment_counts (experiment_id, grp, day, counter, n) VALUES (?, ?, ?, ?, ?)
           ON CONFLICT DO UPDATE SET n = n + excluded.n`,
      ),
      counters: db.prepare(
        'SELECT grp, day, counter, n FROM experiment_counts WHERE experiment_id = ?',
      ),
    };
    this.countTx = db.transaction((userId: string, ops: CountOp[], now: number) => {
      const day = dayOf(now);
      const members = this.st.runningMemberships.all(userId) as {
        experiment_id: number;
        grp: string;
        day: number;
      }[];
      for (const m of members) {
        for (const op of ops) {
          if (op.afterJoin !== undefined && day - m.day !== op.afterJoin) continue;
          if (op.mark && this.st.mark.run(m.experiment_id, userId, `m:${op.mark}`).changes === 0)
            continue;
          const at = op.atJoin ? m.day : day;
          for (const c of op.counters) {
            this.st.add.run(m.experiment_id, m.grp, at, c, 1);
            if (op.squares) {
              const { n } = this.st.tally.get(m.experiment_id, userId, `n:${c}`) as { n: number };
              this.st.add.run(m.experiment_id, m.grp, at, `sq:${c}`, 2 * n - 1);
            }
          }
        }
      }
    });
  }

  async create(e: NewExperiment): Promise<Experiment> {
    return experiment(this.st.insert.get(JSON.stringify(e), JSON.stringify(valueKeys(e))) as Row);
  }

  async list(): Promise<Experiment[]> {
    return (this.st.list.all() as Row[]).map(experiment);
  }

  async get(id: number): Promise<Experiment | null> {
    const row = this.st.get.get(id) as Row | undefined;
    return row ? experiment(row) : null;
  }

  async running(): Promise<Experiment[]> {
    return (this.st.running.all() as Row[]).map(experiment);
  }

  async start(id: number, now: number): Promise<StartResult> {
    return this.db.transaction((): StartResult => {
      const row = this.st.get.get(id) as Row | undefined;
      if (!row) return null;
      if (row.state !== 'draft') return { state: row.state };
      const mine = new Set(JSON.parse(row.keys) as string[]);
      for (const other of this.st.running.all() as Row[]) {
        const shared = (JSON.parse(other.keys) as string[]).find((k) => mine.has(k));
        if (shared !== undefined) return { conflict: { experimentId: other.id, value: shared } };
      }
      return {
        experiment: experiment(this.st.setState.get('running', now, null, null, id) as Row),
      };
    })();
  }

  async end(
    id: number,
    to: 'stopped' | 'rolled-out',
    now: number,
    rolledOut: string | null,
  ): Promise<{ experiment: Experiment; ended: boolean } | null> {
    return this.db.transaction(() => {
      const row = this.st.get.get(id) as Row | undefined;
      if (!row) return null;
      const from: ExperimentState[] = to === 'stopped' ? ['running'] : ['running', 'stopped'];
      if (!from.includes(row.state)) return { experiment: experiment(row), ended: false };
      const stoppedAt = row.state === 'running' ? now : null;
      const next = this.st.setState.get(to, null, stoppedAt, rolledOut, id) as Row;
      return { experiment: experiment(next), ended: true };
    })();
  }

  async join(experimentId: number, userId: string, group: string, now: number): Promise<string> {
    return this.db.transaction(() => {
      const day = dayOf(now);
      if (this.st.join.run(experimentId, userId, group, day).changes === 1) {
        this.st.add.run(experimentId, group, day, 'players', 1);
        return group;
      }
      return (this.st.member.get(experimentId, userId) as { grp: string }).grp;
    })();
  }

  async membership(experimentId: number, userId: string): Promise<Membership | null> {
    const row = this.st.member.get(experimentId, userId) as
      { grp: string; day: number } | undefined;
    return row ? { experimentId, group: row.grp, day: row.day } : null;
  }

  async memberships(userId: string): Promise<Membership[]> {
    const rows = this.st.memberships.all(userId) as {
      experiment_id: number;
      grp: string;
      day: number;
    }[];
    return rows.map((r) => ({ experimentId: r.experiment_id, group: r.grp, day: r.day }));
  }

  async count(userId: string, ops: CountOp[], now: number): Promise<void> {
    if (ops.length > 0) this.countTx(userId, ops, now);
  }

  async counters(experimentId: number): Promise<GroupCount[]> {
    const rows = this.st.counters.all(experimentId) as {
      grp: string;
      day: number;
      counter: string;
      n: number;
    }[];
    return rows.map((r) => ({ group: r.grp, day: r.day, counter: r.counter, n: r.n }));
  }
}
