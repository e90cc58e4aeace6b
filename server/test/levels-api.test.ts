import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { ENGINES, TestServer, player, startTestServer } from './helpers';
import { Studio } from './console-api.helpers';
import { SHIPPED, duel, noModule, noSim, shipped, simulate } from './levels.helpers';

for (const engine of ENGINES) {
  describe(`level sets (${engine.name})`, { skip: engine.skip || noModule }, () => {
    let server: TestServer;
    let studio: Studio;
    before(async () => {
      server = await startTestServer({ engine: engine.name });
      studio = await Studio.login(server);
    });
    after(() => server.close());

    const served = (tag?: string) =>
      fetch(`${server.url}/levels?appId=1`, { headers: tag ? { 'If-None-Match': tag } : {} });
    const revision = async () => (await studio.get('levels?appId=1')).revision as number;
    const put = async (levels: unknown[], extra: Record<string, unknown> = {}) =>
      studio.call('PUT', 'levels', {
        appId: 1,
        revision: await revision(),
        note: 'test',
        levels,
        ...extra,
      });

    it('serves no set before the first, and an unchanged set costs a 304', async () => {
      const r = await served();
      assert.equal(r.status, 200);
      assert.deepEqual(await r.json(), { version: 0, levels: [] });
      const tag = r.headers.get('etag')!;
      assert.ok(tag);
      assert.equal((await served(tag)).status, 304);
      assert.equal((await fetch(`${server.url}/levels?appId=x`)).status, 400);
    });

    it('publishes all or nothing: a refusal names the level and the reason', async () => {
      const cases: [unknown[], number, string | undefined, RegExp][] = [
        [
          [
            { id: 'Bonus A', name: 'A', level: duel(5) },
            { id: 'Bonus B', name: 'B', level: duel(30) },
          ],
          422,
          'Bonus B',
          /no winning drop list/,
        ],
        [[{ id: 'Bonus A', name: 'A', level: { playerHP: 10 } }], 422, 'Bonus A', /towers/],
        [
          [
            { id: 'Bonus A', name: 'A', level: duel(5) },
            { id: 'Bonus A', name: 'A', level: duel(5) },
          ],
          400,
          undefined,
          /twice/,
        ],
        [[{ id: '../etc', name: 'A', level: duel(5) }], 400, undefined, /an id is/],
      ];
      for (const [levels, status, level, reason] of cases) {
        const r = await put(levels);
        assert.equal(r.status, status, JSON.stringify(r.body));
        assert.equal(r.body.level, level);
        assert.match(r.body.error, reason);
      }
      assert.equal(await revision(), 0);
      const stale = await studio.call('PUT', 'levels', { appId: 1, revision: 5, levels: [] });
      assert.equal(stale.status, 409);
    });

    it('serves a published set; a stale tag gets the new one', async () => {
      const before = await served();
      const tag = before.headers.get('etag')!;
      const easier = { ...shipped(1), playerHP: shipped(1).playerHP + 5 };
      const r = await put([
        { id: 'Level 001', name: 'First', level: easier },
        { id: 'Bonus A', name: 'A', level: duel(5) },
      ]);
      assert.equal(r.status, 200, JSON.stringify(r.body));
      assert.equal(r.body.warning, null);
      assert.equal(r.body.checks[1].solution.drops, '1:0');
      const now = await served(tag);
      assert.equal(now.status, 200);
      assert.notEqual(now.headers.get('etag'), tag);
      const body = (await now.json()) as any;
      assert.equal(body.version, r.body.published.id);
      assert.deepEqual(
        body.levels.map((l: any) => [l.id, l.level.playerHP]),
        [
          ['Level 001', easier.playerHP],
          ['Bonus A', 10],
        ],
      );
      // The shipped levels keep their places; the new one follows them.
      const order = (await studio.get('levels?appId=1')).order.map((p: any) => p.id);
      assert.equal(order[0], 'Level 001');
      assert.equal(order[order.length - 1], 'Bonus A');
      assert.equal(order.indexOf('Bonus A'), fs.readdirSync(SHIPPED).length);
    });

    it('warns before a set moves a level that players stand past, and publishes once confirmed', async () => {
      const place = (await studio.get('levels?appId=1')).order.length;
      const p = await player(server);
      p.emit('log', { level: String(place + 1), state: 'PLAY', event: 'log_play' });
      await p.settle();
      p.close();
      const levels = [
        { id: 'Bonus B', name: 'B', level: duel(6) },
        { id: 'Bonus A', name: 'A', level: duel(5) },
      ];
      const dry = await put(levels, { dryRun: true });
      assert.equal(dry.status, 200);
      assert.deepEqual(dry.body.warning, {
        place,
        before: 'Bonus A',
        after: 'Bonus B',
        players: 1,
      });
      const refused = await put(levels);
      assert.equal(refused.status, 409);
      assert.match(refused.body.error, /confirm/);
      const done = await put(levels, { confirm: true });
      assert.equal(done.status, 200, JSON.stringify(done.body));
      assert.deepEqual(
        ((await (await served()).json()) as any).levels.map((l: any) => l.id),
        ['Bonus B', 'Bonus A'],
      );
    });

    it('rolls back to a version, checked again, and keeps the history', async () => {
      const history = await studio.get('levels/history?appId=1');
      assert.equal(history.length, 2);
      const first = history[1];
      // Going back puts "Bonus A" at the place of "Bonus B", which a player stands past.
      const held = await studio.call('POST', 'levels/rollback', {
        id: first.id,
        revision: await revision(),
      });
      assert.equal(held.status, 409, JSON.stringify(held.body));
      assert.deepEqual(
        [held.body.warning.before, held.body.warning.after, held.body.warning.players],
        ['Bonus B', 'Bonus A', 1],
      );
      assert.equal((await studio.get('levels/history?appId=1')).length, 2);
      const r = await studio.call('POST', 'levels/rollback', {
        id: first.id,
        revision: await revision(),
        confirm: true,
      });
      assert.equal(r.status, 200, JSON.stringify(r.body));
      assert.equal(r.body.published.rollbackOf, first.id);
      const body = (await (await served()).json()) as any;
      assert.deepEqual(body.levels, first.levels);
      assert.equal(
        (await studio.call('POST', 'levels/rollback', { id: 999, revision: await revision() }))
          .status,
        404,
      );
      assert.equal(
        (await studio.call('POST', 'levels/rollback', { id: first.id, revision: first.id })).status,
        409,
      );
    });

    it(
      'is played by the simulator against this server, new content and rolled back alike',
      { skip: noSim },
      async () => {
        const place = fs.readdirSync(SHIPPED).length;
        // One player's data folder throughout: the kept set's tag goes with every request after
        // the first, and a newer set must still come in whole.
        const data = fs.mkdtempSync(path.join(os.tmpdir(), 'levels-sim-'));
        after(() => fs.rmSync(data, { recursive: true, force: true }));
        const play = () => simulate(server.url, place, '1:0', data);
        const before = await play();
        // The set rolled back to holds "Bonus A" (10 takes 5) after the shipped levels.
        assert.equal(before.result, 'win');
        assert.equal(before.heroStrength, 15);
        const r = await put([{ id: 'Bonus A', name: 'A', level: duel(8) }]);
        assert.equal(r.status, 200, JSON.stringify(r.body));
        const later = await play();
        assert.equal(later.result, 'win');
        assert.equal(later.heroStrength, 18);
        assert.ok(fs.existsSync(path.join(data, 'level-set.etag')));
        const history = await studio.get('levels/history?appId=1');
        const back = await studio.call('POST', 'levels/rollback', {
          id: history[1].id,
          revision: history[0].id,
        });
        assert.equal(back.status, 200);
        assert.equal((await play()).heroStrength, 15);
        // Unchanged since: the server confirms the kept set, which plays.
        assert.equal((await play()).heroStrength, 15);
      },
    );

    it('serves the rules module to the editor page, its own two files only', async () => {
      const cases: [string, number, string | null][] = [
        ['levelrules.js', 200, 'text/javascript; charset=utf-8'],
        ['levelrules.wasm', 200, 'application/wasm'],
        ['levelrules.data', 404, null],
        ['..%2Flevelrules.js', 404, null],
        ['x/levelrules.js', 404, null],
      ];
      for (const [name, status, type] of cases) {
        const r = await fetch(`${server.url}/console/levelrules/${name}`);
        assert.equal(r.status, status, name);
        if (type) assert.equal(r.headers.get('content-type'), type, name);
        await r.arrayBuffer();
      }
    });

    it('checks one level for tools, and takes writes only with the CSRF token', async () => {
      const r = await studio.call('POST', 'levels/check', { level: duel(30) });
      assert.equal(r.status, 200);
      assert.equal(r.body.publishable, false);
      assert.equal(r.body.solution.winnable, false);
      const forged = await studio.call(
        'POST',
        'levels/check',
        { level: duel(5) },
        { 'X-CSRF-Token': 'x' },
      );
      assert.equal(forged.status, 403);
      const anonymous = await fetch(`${server.url}/console/api/levels?appId=1`);
      assert.equal(anonymous.status, 401);
    });
  });
}

for (const engine of ENGINES) {
  describe(`the levels page's funnel (${engine.name})`, { skip: engine.skip || noModule }, () => {
    let server: TestServer;
    let studio: Studio;
    before(async () => {
      server = await startTestServer({ engine: engine.name });
      studio = await Studio.login(server);
    });
    after(() => server.close());

    const publish = async (levels: unknown[]) => {
      const { revision } = await studio.get('levels?appId=1');
      const r = await studio.call('PUT', 'levels', { appId: 1, revision, note: 't', levels });
      assert.equal(r.status, 200, JSON.stringify(r.body));
      return r.body.published.id as number;
    };
    const plays = async (records: [string, string, string | undefined][]) => {
      const p = await player(server);
      for (const [level, state, levelSet] of records) {
        p.emit('log', { level, state, event: 'log_play', ...(levelSet ? { levelSet } : {}) });
      }
      await p.settle();
      p.close();
    };

    it('shows every place with the rules verdict and the plays of each version apart', async () => {
      const easier = { ...shipped(1), playerHP: shipped(1).playerHP + 5 };
      const v1 = await publish([{ id: 'Level 001', name: 'First', level: easier }]);
      await plays([
        ['1', 'PLAY', '0'],
        ['1', 'LOSE', '0'],
        ['1', 'PLAY', String(v1)],
        ['1', 'WIN', String(v1)],
        ['2', 'PLAY', String(v1)],
        // An older game that does not say, and a version the server never published: counted
        // for the level only.
        ['1', 'PLAY', undefined],
        ['1', 'PLAY', '12x'],
      ]);
      // A new version that leaves level 1 as it was: its plays saw the same content as v1's.
      const v2 = await publish([
        { id: 'Level 001', name: 'First', level: easier },
        { id: 'Level 002', name: 'Second', level: { ...shipped(2), playerHP: 40 } },
      ]);
      await plays([
        ['1', 'PLAY', String(v2)],
        ['1', 'LOSE', String(v2)],
      ]);
      const r = await studio.call('GET', 'levels/funnel?appId=1');
      assert.equal(r.status, 200, JSON.stringify(r.body));
      const [first, second] = r.body.places;
      assert.deepEqual(
        [first.place, first.id, first.name, first.served, first.level.playerHP],
        [1, 'Level 001', 'First', true, easier.playerHP],
      );
      assert.equal(first.winnable, true);
      assert.ok(first.difficulty >= 1 && first.difficulty <= 10);
      assert.ok(first.shortest >= 1);
      assert.deepEqual(
        [first.players, first.starts, first.wins, first.losses, first.attemptsPerWin],
        [2, 5, 1, 2, 5],
      );
      // Two players started level 1, one of them level 2.
      assert.equal(first.stopShare, 1 / 2);
      assert.deepEqual(
        first.versions.map((v: any) => [v.version, v.content, v.players, v.starts, v.wins]),
        [
          [0, 0, 1, 1, 0],
          [v1, v1, 1, 1, 1],
          [v2, v1, 1, 1, 0],
        ],
      );
      assert.equal(first.versions[1].stopShare, 0);
      assert.deepEqual([second.id, second.served, second.level.playerHP], ['Level 002', true, 40]);
      const third = r.body.places[2];
      assert.deepEqual([third.id, third.served], ['Level 003', false]);
      assert.deepEqual(third.level, shipped(3));
    });
  });
}
