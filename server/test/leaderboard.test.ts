import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { seasonAt } from '../src/season';
import { redisBoardKey } from '../src/storage/redis';
import { Client, ENGINES, TestServer, redisOf, startTestServer, testConfig } from './helpers';

const DAY = 86400000;
let nextApp = 1000;

/** Players of a fresh app id, so that each test has boards of its own. */
async function players(server: TestServer, n: number): Promise<Client[]> {
  const appId = nextApp++;
  const out: Client[] = [];
  for (let i = 0; i < n; i++) {
    const c = await Client.open(server.url);
    await c.init({ appId });
    out.push(c);
  }
  return out;
}

async function set(
  c: Client,
  keyValues: Record<string, string>,
  properties: string[] | null = null,
) {
  c.emit('update_property', { keyValues, properties });
  await c.settle();
}

async function top(
  c: Client,
  leaderBoardId: number,
  from = 1,
  to = 100,
  properties: string[] | null = null,
) {
  const r = await c.ask('leader_board', { leaderBoardId, from, to, properties });
  assert.equal(r.leaderBoardId, leaderBoardId);
  return r.userInfos as { id: string; rank: number; properties: Record<string, string> }[];
}

/** The board order the server promises: by score, then by user id. */
function expectedOrder(scores: [Client, number][], order: 'desc' | 'asc'): string[] {
  return [...scores]
    .sort(([a, x], [b, y]) =>
      x !== y ? (order === 'desc' ? y - x : x - y) : a.userId < b.userId ? -1 : 1,
    )
    .map(([c]) => c.userId);
}

function closeAll(cs: Client[]) {
  for (const c of cs) c.close();
}

for (const engine of ENGINES) {
  describe(`leaderboards (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({ limits: { maxPageSize: 3 } }),
      });
    });
    after(() => server.close());

    it('ranks from 1 by score and breaks ties by user id, on both orders', async () => {
      const ps = await players(server, 5);
      const scores = [100, 300, 200, 200, 300];
      for (let i = 0; i < ps.length; i++)
        await set(ps[i], { score: String(scores[i]), time: String(scores[i] / 10) });
      const byScore = ps.map((c, i) => [c, scores[i]] as [Client, number]);
      for (const [boardId, order] of [
        [1, 'desc'],
        [5, 'asc'],
      ] as const) {
        const page1 = await top(ps[0], boardId, 1, 3);
        const page2 = await top(ps[0], boardId, 4, 6);
        const all = [...page1, ...page2];
        assert.deepEqual(
          all.map((u) => u.id),
          expectedOrder(byScore, order),
          `board ${boardId}`,
        );
        assert.deepEqual(
          all.map((u) => u.rank),
          [1, 2, 3, 4, 5],
        );
      }
      // The page size is capped (3 here) and a page past the end is empty.
      assert.equal((await top(ps[0], 1, 1, 100)).length, 3);
      assert.deepEqual(await top(ps[0], 1, 9, 12), []);
      closeAll(ps);
    });

    it('combines a new score by the board operator', async () => {
      const [c] = await players(server, 1);
      const cases: [string, number, string[], string][] = [
        // property, board, values sent in turn, score the board shows
        ['score', 1, ['50', '80', '20'], '80'],
        ['time', 5, ['9.5', '12', '7.25'], '7.25'],
        ['level', 3, ['4', '9', '2'], '2'],
        ['wins', 4, ['3', '-1', '10'], '12'],
      ];
      for (const [property, boardId, values, shown] of cases) {
        for (const v of values) await set(c, { [property]: v });
        const [me] = await top(c, boardId, 1, 1, [property]);
        assert.deepEqual([me.id, me.properties[property]], [c.userId, shown], property);
        const profile = await c.ask('user_info', { userId: null, properties: [property] });
        assert.equal(profile.userInfo.properties[property], shown, `${property} profile`);
      }
      closeAll([c]);
    });

    it('answers "my_rank" with the window around the player, and the player alone when unranked', async () => {
      const ps = await players(server, 5);
      for (let i = 0; i < ps.length; i++)
        await set(ps[i], { score: String((i + 1) * 10), name: `p${i}` });
      // Scores 10..50: ps[2] is third.
      const r = await ps[2].ask('my_rank', {
        leaderBoardId: 1,
        above: 1,
        below: 5,
        properties: ['name'],
      });
      assert.deepEqual(
        r.userInfos.map((u: any) => [u.id, u.rank, u.properties.score]),
        [
          [ps[3].userId, 2, '40'],
          [ps[2].userId, 3, '30'],
          [ps[1].userId, 4, '20'],
          // "below" 5 is capped to half a page (1).
        ],
      );
      assert.equal(r.userInfos[0].properties.name, 'p3');
      const [fresh] = await players(server, 1);
      const none = await fresh.ask('my_rank', {
        leaderBoardId: 1,
        above: 2,
        below: 2,
        properties: null,
      });
      assert.deepEqual(
        none.userInfos.map((u: any) => [u.id, u.rank]),
        [[fresh.userId, 0]],
      );
      closeAll([...ps, fresh]);
    });

    it('answers "fetch_rank" with "update_rank" for any player', async () => {
      const [a, b] = await players(server, 2);
      await set(a, { score: '10' });
      await set(b, { score: '20' });
      b.take('update_rank');
      const cases: [string | null, string, number][] = [
        [a.userId, a.userId, 2],
        [null, b.userId, 1],
        ['0000000000000000', '0000000000000000', 0],
      ];
      for (const [asked, id, rank] of cases) {
        const r = await b.ask('fetch_rank', { leaderBoardId: 1, userId: asked }, 'update_rank');
        assert.deepEqual(r, { id, rank, total: 2, leaderBoardId: 1 });
      }
      closeAll([a, b]);
    });

    it('answers "range_board" by score interval, bounds either way round', async () => {
      const ps = await players(server, 5);
      for (let i = 0; i < ps.length; i++)
        await set(ps[i], { score: String((i + 1) * 10), time: String(i + 1) });
      const ask = (
        leaderBoardId: number,
        s: number,
        si: boolean,
        e: number,
        ei: boolean,
        offset = 0,
        count = 10,
      ) =>
        ps[0].ask('range_board', {
          leaderBoardId,
          startScore: s,
          startScoreInclusive: si,
          endScore: e,
          endScoreInclusive: ei,
          offset,
          count,
          properties: null,
        });
      const cases: [
        number,
        number,
        boolean,
        number,
        boolean,
        number,
        number,
        [number, number][],
      ][] = [
        // board, start, incl, end, incl, offset, count, expected [player index, rank]
        [
          1,
          20,
          true,
          40,
          true,
          0,
          10,
          [
            [3, 2],
            [2, 3],
            [1, 4],
          ],
        ],
        [1, 20, false, 40, false, 0, 10, [[2, 3]]],
        [
          1,
          40,
          true,
          20,
          true,
          1,
          2,
          [
            [2, 3],
            [1, 4],
          ],
        ],
        [
          5,
          2,
          true,
          4,
          false,
          0,
          10,
          [
            [1, 2],
            [2, 3],
          ],
        ],
        [1, 60, true, 90, true, 0, 10, []],
      ];
      for (const [boardId, s, si, e, ei, offset, count, want] of cases) {
        const r = await ask(boardId, s, si, e, ei, offset, count);
        assert.deepEqual(
          r.userInfos.map((u: any) => [u.id, u.rank]),
          want.map(([i, rank]) => [ps[i].userId, rank]),
          JSON.stringify([boardId, s, si, e, ei, offset, count]),
        );
        assert.deepEqual([r.leaderBoardId, r.offset, r.count], [boardId, offset, want.length]);
      }
      closeAll(ps);
    });

    it('tells both players when one passes the other', async () => {
      const [a, b] = await players(server, 2);
      await set(a, { score: '100', name: 'Ann' });
      await set(b, { score: '50', name: 'Bob' });
      a.take('update_rank');
      a.take('rank_notify');
      b.take('update_rank');
      b.emit('update_property', { keyValues: { score: '150' }, properties: ['name'] });
      await b.settle();
      await a.settle();
      const bInfo = {
        id: b.userId,
        rank: 1,
        country: null,
        properties: { name: 'Bob', score: '150' },
      };
      const aInfo = {
        id: a.userId,
        rank: 2,
        country: null,
        properties: { name: 'Ann', score: '100' },
      };
      // The daily board moves the same way; board 1 is checked here.
      const notices = a.take('rank_notify');
      assert.deepEqual(notices.map((n) => n.leaderBoardId).sort(), [1, 2]);
      assert.deepEqual(
        notices.filter((n) => n.leaderBoardId === 1),
        [
          {
            rankBelowFrom: 1,
            rankBelowTo: 2,
            below: aInfo,
            above: bInfo,
            rankAboveFrom: 2,
            rankAboveTo: 1,
            leaderBoardId: 1,
          },
        ],
      );
      assert.deepEqual(Object.keys(notices[0]), [
        'rankBelowFrom',
        'rankBelowTo',
        'below',
        'above',
        'rankAboveFrom',
        'rankAboveTo',
        'leaderBoardId',
      ]);
      const ranksA = a.take('update_rank').filter((r) => r.leaderBoardId === 1);
      assert.deepEqual(ranksA, [{ id: a.userId, rank: 2, total: 2, leaderBoardId: 1 }]);
      const ranksB = b.take('update_rank').filter((r) => r.leaderBoardId === 1);
      assert.deepEqual(ranksB, [{ id: b.userId, rank: 1, total: 2, leaderBoardId: 1 }]);
      const toB = b.take('rank_notify').filter((n) => n.leaderBoardId === 1);
      assert.deepEqual(
        toB.map((n) => [n.below.id, n.above.id]),
        [[a.userId, b.userId]],
      );

      // Falling back under "set" is told too: now A is above.
      await set(a, { level: '5' });
      await set(b, { level: '7' });
      await a.settle();
      a.take('rank_notify');
      await set(b, { level: '1' });
      await a.settle();
      const [back, ...more] = a.take('rank_notify');
      assert.deepEqual(more, []);
      assert.deepEqual(
        [
          back.leaderBoardId,
          back.below.id,
          back.rankBelowFrom,
          back.rankBelowTo,
          back.above.id,
          back.rankAboveFrom,
          back.rankAboveTo,
        ],
        [3, b.userId, 1, 2, a.userId, 2, 1],
      );
      closeAll([a, b]);
    });

    it('starts a reset board afresh each period while the all-time board and profile keep their values', async () => {
      const [a, b] = await players(server, 2);
      const appId = nextApp - 1;
      const clock = server.clock;
      const start = clock.t;
      try {
        await set(a, { score: '100', wins: '2' });
        await set(b, { score: '70', wins: '1' });
        assert.deepEqual(
          (await top(a, 2)).map((u) => u.id),
          [a.userId, b.userId],
        );
        clock.advance(DAY);
        assert.deepEqual(await top(a, 2), []);
        await set(a, { score: '40', wins: '3' });
        const daily = await top(a, 2, 1, 3, ['score']);
        assert.deepEqual(
          daily.map((u) => [u.id, u.properties.score]),
          [[a.userId, '40']],
        );
        const allTime = await top(a, 1, 1, 3, ['score']);
        assert.deepEqual(
          allTime.map((u) => [u.id, u.properties.score]),
          [
            [a.userId, '100'],
            [b.userId, '70'],
          ],
        );
        const profile = await a.ask('user_info', { userId: null, properties: ['score', 'wins'] });
        assert.deepEqual(profile.userInfo.properties, { score: '100', wins: '5' });
        // The weekly board summed both days; next Monday it is empty.
        assert.deepEqual(
          (await top(a, 4, 1, 3, ['wins'])).map((u) => u.properties.wins),
          ['5', '1'],
        );
        clock.advance(7 * DAY);
        assert.deepEqual(await top(a, 4), []);

        // Seasons nobody can read any more are dropped.
        const old = { appId, boardId: 2, season: seasonAt('daily', start).id };
        const first = await server.storage.rankOf(old, a.userId);
        if (engine.name === 'sqlite') {
          assert.ok(first, 'old season present before purge');
          await server.storage.purge(server.game.liveSeasons(), clock.t);
          assert.equal(await server.storage.count(old), 0);
        } else {
          const r = redisOf(engine.name);
          const ttl = await r.pttl(redisBoardKey(server.prefix, old));
          r.disconnect();
          assert.ok(ttl > 0 && ttl <= 2 * DAY, `old season expires (ttl ${ttl})`);
        }
      } finally {
        clock.t = start;
      }
      closeAll([a, b]);
    });
  });

  describe(`rank notification limit (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({ notifyLimit: 2 }),
      });
    });
    after(() => server.close());

    it('tells only the nearest passed players', async () => {
      const ps = await players(server, 5);
      for (let i = 0; i < 4; i++) await set(ps[i], { score: String(100 - i * 10) });
      for (const c of ps) c.take('rank_notify');
      await set(ps[4], { score: '500' });
      await ps[4].settle();
      // Ranks before: 100, 90, 80, 70. The climber lands first; the two just below it hear.
      const heard = await Promise.all([ps[0].next('rank_notify'), ps[1].next('rank_notify')]);
      assert.deepEqual(heard.map((n) => [n.below.rank, n.rankBelowFrom, n.rankBelowTo]).sort(), [
        [2, 1, 2],
        [3, 2, 3],
      ]);
      for (const c of ps.slice(2, 4)) {
        await c.settle();
        assert.deepEqual(c.take('rank_notify'), []);
      }
      closeAll(ps);
    });
  });
}
