import assert from 'node:assert/strict';
import path from 'node:path';
import { describe, it } from 'node:test';
import Database from 'better-sqlite3';
import { RankIndex, RankedEntry } from '../src/storage/rank-index';
import { SqliteStorage } from '../src/storage/sqlite';
import { BoardKey, ScoreWrite } from '../src/storage/types';
import { DEVICE, tempDir } from './helpers';

const order = (a: RankedEntry, b: RankedEntry) =>
  a.key - b.key || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0);

describe('rank index', () => {
  it('agrees with a sorted list through inserts, removals, ties and a rebuild', () => {
    const index = new RankIndex();
    let model: RankedEntry[] = [];
    const live = new Map<string, number>();
    // Few distinct keys, so that most entries tie and the id decides.
    for (let step = 0; step < 3000; step++) {
      const id = `u${Math.floor(Math.random() * 400)}`;
      const old = live.get(id);
      if (old !== undefined && Math.random() < 0.4) {
        assert.equal(index.remove(old, id), true);
        live.delete(id);
        model = model.filter((e) => e.id !== id);
      } else {
        if (old !== undefined) index.remove(old, id);
        const key = Math.floor(Math.random() * 20) - 10;
        index.insert(key, id);
        live.set(id, key);
        model = model.filter((e) => e.id !== id);
        model.push({ key, id });
        model.sort(order);
      }
      if (step % 97 === 0) {
        assert.equal(index.size, model.length);
        assert.deepEqual(index.slice(0, model.length), model);
        const probe = { key: Math.floor(Math.random() * 22) - 11, id: `u${step % 400}` };
        assert.equal(
          index.before(probe.key, probe.id),
          model.filter((e) => order(e, probe) < 0).length,
        );
        for (const inclusive of [false, true]) {
          assert.equal(
            index.countBelow(probe.key, inclusive),
            model.filter((e) => e.key < probe.key || (inclusive && e.key === probe.key)).length,
          );
        }
        const from = Math.floor(Math.random() * (model.length + 2));
        assert.deepEqual(index.slice(from, 7), model.slice(from, from + 7));
      }
    }
    assert.equal(index.remove(99, 'nobody'), false);
    const rebuilt = RankIndex.fromSorted(model);
    assert.deepEqual(rebuilt.slice(0, model.length + 1), model);
    for (const e of model.slice(0, 50)) {
      assert.equal(rebuilt.before(e.key, e.id), index.before(e.key, e.id));
    }
  });
});

const all: BoardKey = { appId: 1, boardId: 1, season: 'all' };
const weekly: BoardKey = { appId: 1, boardId: 2, season: 'w1' };
const best = (board: BoardKey, key: number): ScoreWrite => ({ board, operator: 'best', key });
const score = (v: number) => ({
  key: 'score',
  value: String(v),
  operator: 'best' as const,
  order: 'desc' as const,
});

describe('sqlite rank index and its table', () => {
  it('is rebuilt from the table at start and follows a write that rolls back', async () => {
    const file = path.join(tempDir('ranks'), 'ranks.sqlite');
    let db = new SqliteStorage(file);
    const ids = ['c', 'a', 'd', 'b', 'e'];
    for (const [i, id] of ids.entries()) {
      await db.createUser({ id, appId: 1, createdAt: 0 }, DEVICE);
      // a, b and c tie on -10; d and e follow.
      const key = i < 2 || id === 'b' ? -10 : -i;
      await db.updateProperties(id, [score(-key)], [best(all, key)], 64);
    }
    const before = await db.rangeByRank(all, 1, 10);
    assert.deepEqual(
      before.map((e) => [e.userId, e.rank]),
      [
        ['a', 1],
        ['b', 2],
        ['c', 3],
        ['e', 4],
        ['d', 5],
      ],
    );
    await db.close();

    // A trigger stands in for any failure of the second board's write, after the first board's.
    const raw = new Database(file);
    raw.exec(`CREATE TRIGGER refuse BEFORE INSERT ON scores WHEN NEW.board_id = 2
              BEGIN SELECT RAISE(ABORT, 'refused'); END`);
    raw.close();
    db = new SqliteStorage(file);
    assert.deepEqual(await db.rangeByRank(all, 1, 10), before);
    assert.equal((await db.rankOf(all, 'd'))?.rank, 5);
    const propsBefore = await db.getProperties(['d'], null);
    await assert.rejects(
      db.updateProperties(
        'd',
        [score(50), { key: 'nick', value: 'x' }],
        [best(all, -50), best(weekly, -50)],
        64,
      ),
      /refused/,
    );
    assert.deepEqual(await db.rangeByRank(all, 1, 10), before);
    // The profiles read from memory are the table's, before and after the failed write.
    const fresh = new SqliteStorage(file);
    assert.deepEqual(await db.getProperties(['d'], null), propsBefore);
    assert.deepEqual(await fresh.getProperties(['d'], null), propsBefore);
    await fresh.close();
    assert.deepEqual(
      [await db.count(all), await db.count(weekly), await db.rankOf(weekly, 'd')],
      [5, 0, null],
    );
    // Pages by score: a tie at the lower bound and an offset into the interval.
    const page = await db.rangeByKey(all, -10, true, -3, true, 1, 10);
    assert.deepEqual(
      page.map((e) => [e.userId, e.rank]),
      [
        ['b', 2],
        ['c', 3],
        ['e', 4],
      ],
    );
    assert.deepEqual(await db.rangeByKey(all, -10, false, -3, false, 0, 10), [
      { userId: 'e', key: -4, rank: 4 },
    ]);
    await db.close();
  });
});

describe('sqlite writes that share a commit', () => {
  const cases: {
    name: string;
    /** A third write in the same turn, made to fail in its own way. */
    third: (db: SqliteStorage, conn: Database.Database) => Promise<unknown>;
    committed: boolean;
  }[] = [
    {
      name: 'a write refused on its own',
      third: (db) => db.createUser({ id: 'a', appId: 1, createdAt: 0 }, DEVICE),
      committed: true,
    },
    {
      // Checked only at the commit: the commit itself fails, as on a disk that fills up then.
      name: 'a commit the file refuses',
      third: (db, conn) => {
        conn.pragma('defer_foreign_keys = ON');
        return db.saveToken('h', { userId: 'nobody', appId: 1, expiresAt: 1 });
      },
      committed: false,
    },
  ];
  for (const c of cases) {
    it(`answers only what is in the file, with ${c.name}`, async () => {
      const file = path.join(tempDir('batch'), 'batch.sqlite');
      const db = new SqliteStorage(file);
      const conn = (db as unknown as { db: Database.Database }).db;
      const reader = new Database(file, { readonly: true });
      const stored = () => ({
        score: reader.prepare("SELECT count(*) AS n FROM scores WHERE user_id = 'b'").get(),
        log: reader.prepare("SELECT count(*) AS n FROM logs WHERE user_id = 'a'").get(),
      });
      for (const id of ['a', 'b']) await db.createUser({ id, appId: 1, createdAt: 0 }, DEVICE);
      await db.updateProperties('a', [score(10)], [best(all, -10)], 64);
      // Seen from another connection the moment each write is answered.
      const seen: unknown[] = [];
      const settled = await Promise.allSettled([
        db.updateProperties('b', [score(20)], [best(all, -20)], 64).then(() => seen.push(stored())),
        db.appendLog('a', 1, { event: 'x' }, 0).then(() => seen.push(stored())),
        c.third(db, conn),
      ]);
      assert.deepEqual(
        settled.map((s) => s.status),
        c.committed ? ['fulfilled', 'fulfilled', 'rejected'] : ['rejected', 'rejected', 'rejected'],
      );
      const n = c.committed ? 1 : 0;
      const after = { score: { n }, log: { n } };
      assert.deepEqual(seen, c.committed ? [after, after] : []);
      assert.deepEqual(stored(), after);
      // The ranks in memory are the table's.
      assert.deepEqual(
        [(await db.rankOf(all, 'a'))?.rank, (await db.rankOf(all, 'b'))?.rank, await db.count(all)],
        c.committed ? [2, 1, 2] : [1, undefined, 1],
      );
      assert.deepEqual(
        await db.getProperties(['b'], ['score']),
        new Map([['b', c.committed ? { score: '20' } : {}]]),
      );
      reader.close();
      await db.close();
    });
  }
});
