import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { CONSOLE_TOKEN, DAY, Studio } from './console-api.helpers';
import {
  Client,
  ENGINES,
  REDIS_URL,
  TestServer,
  player,
  startProcess,
  startTestServer,
  tempDir,
} from './helpers';
import { config, made, population } from './experiments.helpers';
import { LevelRules } from '../src/levels/rules';

const KEY = 'timeBetweenShowInterstitial';

async function started(studio: Studio, id: number) {
  const r = await studio.call('POST', `experiments/${id}/start`);
  assert.equal(r.status, 200, JSON.stringify(r.body));
}

const abTest = (name: string, key = KEY, metric: unknown = { kind: 'levelWinRate', level: 3 }) => ({
  name,
  appId: 42,
  variants: [
    { name: 'A', percent: 50, values: {} },
    { name: 'B', percent: 50, values: { [key]: 45 } },
  ],
  metric,
});

for (const engine of ENGINES) {
  describe(`experiments (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    let other: TestServer | undefined;
    let studio: Studio;
    before(async () => {
      server = await startTestServer({ engine: engine.name });
      // A second node on the same store, where the engine has one to share.
      if (engine.name !== 'sqlite') {
        other = await startTestServer({
          engine: engine.name,
          prefix: server.prefix,
          clock: server.clock,
        });
      }
      studio = await Studio.login(server);
    });
    after(async () => {
      await server.close();
      await other?.close();
    });

    it('serves a player the group on record, across reconnects, new tokens and nodes', async () => {
      const id = await made(studio, abTest('Interstitial pacing'));
      const early = await player(server);
      assert.equal((await config(server, early.token))[KEY], '30', 'a draft serves nothing');
      await started(studio, id);

      const players = await Promise.all(Array.from({ length: 24 }, () => player(server)));
      const seen = new Map<string, string>();
      for (const p of players) seen.set(p.userId, (await config(server, p.token))[KEY]);
      assert.deepEqual(new Set(seen.values()), new Set(['30', '45']), 'both groups are served');

      for (const p of players) {
        const group = (await studio.get(`players/${p.userId}`)).experiments;
        assert.deepEqual(group, { 'Interstitial pacing': seen.get(p.userId) === '45' ? 'B' : 'A' });
        // Again after a new session with the same token, and on the other node.
        p.close();
        const again = await Client.open((other ?? server).url);
        again.token = p.token;
        await again.init();
        assert.equal(again.userId, p.userId);
        assert.equal((await config(other ?? server, again.token))[KEY], seen.get(p.userId));
        again.close();
      }

      // No token, or one that is no live token, is the published answer and no error.
      const published = await config(server);
      assert.equal(published[KEY], '30');
      const t = players[0].token;
      const forged = t.slice(0, -1) + (t.endsWith('A') ? 'B' : 'A');
      for (const bad of ['', 'x', 'A'.repeat(43), forged]) {
        assert.deepEqual(await config(server, bad), published, JSON.stringify(bad));
      }

      // The answer keeps its shape: the same keys, values only.
      const forB = players.find((p) => seen.get(p.userId) === '45')!;
      assert.deepEqual(
        Object.keys(await config(server, forB.token)).sort(),
        Object.keys(published).sort(),
      );
      early.close();

      // One running experiment per remote value.
      const rival = await made(studio, abTest('Pacing again'));
      const refused = await studio.call('POST', `experiments/${rival}/start`);
      assert.equal(refused.status, 409);
      assert.equal(refused.body.value, KEY);
      assert.match(refused.body.error, /Interstitial pacing/);

      const stop = await studio.call('POST', `experiments/${id}/stop`);
      assert.equal(stop.body.state, 'stopped');
      assert.equal((await config(server, forB.token))[KEY], '30', 'a stopped one serves nothing');
      assert.equal((await studio.call('POST', `experiments/${id}/stop`)).status, 409);
      await started(studio, rival);
      await studio.call('POST', `experiments/${rival}/stop`);
    });

    it('leaves players who came before out of an experiment for new players', async () => {
      const before = await player(server);
      const id = await made(studio, {
        ...abTest('Newcomers', 'timeStartToShowBanner'),
        // Each group serves a value of its own, so that the published one means left out.
        variants: [
          { name: 'A', percent: 50, values: { timeStartToShowBanner: 50 } },
          { name: 'B', percent: 50, values: { timeStartToShowBanner: 45 } },
        ],
        newPlayersOnly: true,
      });
      server.clock.advance(1000);
      await started(studio, id);
      server.clock.advance(1000);
      const later = await player(server);
      assert.equal((await config(server, before.token)).timeStartToShowBanner, '60');
      const served = (await config(server, later.token)).timeStartToShowBanner;
      assert.deepEqual((await studio.get(`players/${later.userId}`)).experiments, {
        Newcomers: served === '45' ? 'B' : 'A',
      });
      assert.ok(['45', '50'].includes(served), served);
      assert.deepEqual((await studio.get(`players/${before.userId}`)).experiments, {});
      before.close();
      later.close();
      await studio.call('POST', `experiments/${id}/stop`);
    });

    it('gives each group its figures and a verdict: B ahead of A on level 3', async () => {
      const id = await made(studio, abTest('Level 3 help', 'timeStartToShowAppOpen'));
      await started(studio, id);
      const groups = await population(server, 'timeStartToShowAppOpen', 160, { A: 0.5, B: 0.8 });
      // The day after, every player of B comes back, none of A.
      server.clock.advance(DAY);
      for (const { token } of Object.values(groups).filter((g) => g.group === 'B')) {
        const c = await Client.open(server.url);
        c.token = token;
        await c.init();
        c.close();
      }
      const r = await studio.get(`experiments/${id}`);
      assert.equal(r.state, 'running');
      const [a, b] = r.groups;
      const count = (g: string) => Object.values(groups).filter((x) => x.group === g).length;
      assert.deepEqual([a.retention.day1, b.retention.day1], [0, 1]);
      // The goal by day: everything was played on the first day, nothing on the second.
      assert.deepEqual(
        b.days.map((d: { value: number }) => d.value),
        [b.metric.value, b.metric.value],
      );
      assert.deepEqual([a.name, a.players, b.name, b.players], ['A', count('A'), 'B', count('B')]);
      assert.ok(b.metric.value > 0.7 && a.metric.value < 0.6, JSON.stringify(r.groups));
      for (const g of r.groups)
        assert.ok(g.metric.low < g.metric.value && g.metric.value < g.metric.high);
      assert.deepEqual([a.perPlayer.interstitials, b.perPlayer.interstitials], [1, 2]);
      assert.deepEqual(b.funnel[0], {
        level: 3,
        players: count('B'),
        starts: count('B'),
        wins: b.funnel[0].wins,
        losses: count('B') - b.funnel[0].wins,
        winRate: b.metric.value,
      });
      assert.equal(r.verdict.ahead, 'B');
      assert.equal(r.verdict.significant, true);
      assert.ok(r.verdict.pValue < 0.05);
      assert.equal(r.verdict.call, 'ahead');
      await studio.call('POST', `experiments/${id}/stop`);
    });

    it('rolls a group out through the checked remote edit, with its history and roll back', async () => {
      const id = await made(studio, {
        ...abTest('Banner later', 'timeStartToShowBanner'),
        metric: { kind: 'interstitials' },
      });
      await started(studio, id);
      const noCsrf = await studio.call(
        'POST',
        `experiments/${id}/rollout`,
        { variant: 'B' },
        {
          'X-CSRF-Token': 'wrong',
        },
      );
      assert.equal(noCsrf.status, 403);
      assert.equal(
        (await studio.call('POST', `experiments/${id}/rollout`, { variant: 'C' })).status,
        400,
      );
      const r = await studio.call('POST', `experiments/${id}/rollout`, { variant: 'B' });
      assert.equal(r.status, 200, JSON.stringify(r.body));
      assert.deepEqual([r.body.experiment.state, r.body.experiment.rolledOut], ['rolled-out', 'B']);
      assert.deepEqual(r.body.change.changes, [
        { key: 'timeStartToShowBanner', before: null, after: '45' },
      ]);
      const next = await player(server);
      assert.equal((await config(server, next.token)).timeStartToShowBanner, '45');
      assert.equal((await config(server)).timeStartToShowBanner, '45');
      assert.equal(
        (await studio.call('POST', `experiments/${id}/rollout`, { variant: 'B' })).status,
        409,
      );
      const [last] = await studio.get('remote-config/history?limit=1');
      assert.equal(last.who, 'Mia');
      const back = await studio.call('POST', 'remote-config/rollback', {
        id: last.id,
        revision: last.id,
      });
      assert.equal(back.status, 200, JSON.stringify(back.body));
      assert.equal((await config(server, next.token)).timeStartToShowBanner, '60');
      next.close();
    });

    it('refuses experiments the game could not be served', async () => {
      const cases: [string, unknown, string][] = [
        [
          'one variant',
          { ...abTest('x'), variants: [{ name: 'A', percent: 100, values: {} }] },
          'variants',
        ],
        [
          'percents over 100',
          {
            ...abTest('x'),
            variants: [
              { name: 'A', percent: 60, values: {} },
              { name: 'B', percent: 60, values: {} },
            ],
          },
          'variants',
        ],
        [
          'a value the game cannot read',
          {
            ...abTest('x'),
            variants: [
              { name: 'A', percent: 50, values: {} },
              { name: 'B', percent: 50, values: { [KEY]: 'soon' } },
            ],
          },
          `variants[1].values.${KEY}`,
        ],
        [
          'an unknown field',
          {
            ...abTest('x'),
            variants: [
              { name: 'A', percent: 50, values: {} },
              { name: 'B', percent: 50, values: { nope: 1 } },
            ],
          },
          'variants[1].values.nope',
        ],
        [
          'a win rate without its level',
          { ...abTest('x'), metric: { kind: 'levelWinRate' } },
          'metric.level',
        ],
        ['an unknown metric', { ...abTest('x'), metric: { kind: 'fun' } }, 'metric'],
        ['alpha of 1', { ...abTest('x'), alpha: 1 }, 'alpha'],
        ['an app not served', { ...abTest('x'), appId: 0 }, 'appId'],
        [
          'a level set that is not there',
          {
            ...abTest('x'),
            variants: [
              { name: 'A', percent: 50, values: {} },
              { name: 'B', percent: 50, values: {}, levelSetVersion: 999 },
            ],
          },
          'variants[1].levelSetVersion',
        ],
      ];
      for (const [what, body, field] of cases) {
        const r = await studio.call('POST', 'experiments', body);
        assert.deepEqual([r.status, r.body.field], [400, field], what);
      }
    });

    it('finds no significant difference between two groups that play alike', async () => {
      const id = await made(studio, abTest('Same thing twice', 'timeStartToShowInterstitial'));
      await started(studio, id);
      await population(server, 'timeStartToShowInterstitial', 160, { A: 0.5, B: 0.5 });
      const r = await studio.get(`experiments/${id}`);
      assert.equal(r.verdict.significant, false);
      assert.ok(r.verdict.pValue >= 0.05, JSON.stringify(r.verdict));
      assert.notEqual(r.verdict.call, 'ahead');
      await studio.call('POST', `experiments/${id}/stop`);
    });
  });
}

describe(
  'experiments on two workers',
  { skip: REDIS_URL ? false : 'TEST_REDIS_URL not set' },
  () => {
    it('keeps each player in one group whichever worker answers', async () => {
      const { child, url } = await startProcess(
        {
          ...process.env,
          PORT: '0',
          HOST: '127.0.0.1',
          WORKERS: '2',
          NODE_CLUSTER_SCHED_POLICY: 'rr',
          DATA_DIR: tempDir('xp'),
          REDIS_URL,
          REDIS_PREFIX: `xp${process.pid}:`,
          CONSOLE_TOKEN,
        },
        /ready: listening on (http:\/\/127\.0\.0\.1:\d+)\/socket\.io\/ \(storage: redis, 2 workers\)/,
      );
      try {
        const server = { url };
        const studio = await Studio.login(server);
        await started(studio, await made(studio, abTest('Across workers')));
        for (let i = 0; i < 8; i++) {
          const p = await player(server);
          // Each request is a new connection, which round-robin hands to the next worker.
          const answers = [];
          for (let k = 0; k < 4; k++) {
            answers.push((await config(server, p.token))[KEY]);
            const again = await Client.open(url);
            again.token = p.token;
            await again.init();
            again.close();
          }
          assert.equal(new Set(answers).size, 1, JSON.stringify(answers));
          const { experiments } = await studio.get(`players/${p.userId}`);
          assert.deepEqual(experiments, { 'Across workers': answers[0] === '45' ? 'B' : 'A' });
          p.close();
        }
      } finally {
        child.kill('SIGTERM');
      }
    });
  },
);

const noModule = new LevelRules().available()
  ? false
  : 'the level rules module is not built (scripts/web levelrules)';

describe('experiments on level sets', { skip: noModule }, () => {
  it('serves a group the level set version it plays', async () => {
    const server = await startTestServer({ engine: 'sqlite' });
    try {
      const studio = await Studio.login(server);
      const duel = (hp: number) => ({
        playerHP: 10,
        towers: [
          { player: true, floorsList: [{}] },
          { floorsList: [{ princess: true, ListEnemy: [{ HP: hp }] }] },
        ],
      });
      const publish = async (levels: unknown[]) => {
        const { revision } = await studio.get('levels?appId=42');
        const r = await studio.call('PUT', 'levels', { appId: 42, revision, note: '', levels });
        assert.equal(r.status, 200, JSON.stringify(r.body));
        return r.body.published.id as number;
      };
      const first = await publish([{ id: 'Bonus A', name: 'A', level: duel(5) }]);
      const latest = await publish([
        { id: 'Bonus A', name: 'A', level: duel(5) },
        { id: 'Bonus B', name: 'B', level: duel(3) },
      ]);
      const id = await made(studio, {
        name: 'Shorter set',
        appId: 42,
        variants: [
          { name: 'A', percent: 50, values: {} },
          { name: 'B', percent: 50, values: {}, levelSetVersion: first },
        ],
        metric: { kind: 'levelsCompleted' },
      });
      assert.equal((await studio.call('POST', `experiments/${id}/start`)).status, 200);
      const versions = new Set<number>();
      for (let i = 0; i < 16; i++) {
        const p = await player(server);
        const res = await fetch(`${server.url}/levels?appId=42`, {
          headers: { 'X-Player-Token': p.token },
        });
        const { version } = (await res.json()) as { version: number };
        const { experiments } = await studio.get(`players/${p.userId}`);
        assert.equal(version, experiments['Shorter set'] === 'B' ? first : latest);
        versions.add(version);
        p.close();
      }
      assert.deepEqual(versions, new Set([first, latest]));

      // Rolling B out removes "Bonus B", and a player stands past its place: as for a roll back,
      // the studio is told first and the set goes out only once confirmed.
      const places = (await studio.get('levels?appId=42')).order.length;
      const past = await player(server);
      past.emit('log', { level: String(places + 1), state: 'PLAY', event: 'log_play' });
      await past.settle();
      past.close();
      const held = await studio.call('POST', `experiments/${id}/rollout`, { variant: 'B' });
      assert.equal(held.status, 409, JSON.stringify(held.body));
      assert.deepEqual(
        [held.body.warning.before, held.body.warning.after, held.body.warning.players],
        ['Bonus B', null, 1],
      );
      assert.equal((await studio.get(`experiments/${id}`)).state, 'running');

      // Rolling B out publishes its version again as the app's set, with its own history row.
      const out = await studio.call('POST', `experiments/${id}/rollout`, {
        variant: 'B',
        confirm: true,
      });
      assert.equal(out.status, 200, JSON.stringify(out.body));
      assert.deepEqual(
        out.body.levels.levels.map((l: { id: string }) => l.id),
        ['Bonus A'],
      );
      const served = (await (await fetch(`${server.url}/levels?appId=42`)).json()) as any;
      assert.deepEqual(
        [served.version, served.levels.map((l: { id: string }) => l.id)],
        [out.body.levels.id, ['Bonus A']],
      );
      const [row] = await studio.get('levels/history?appId=42&limit=1');
      assert.deepEqual(
        [row.rollbackOf, row.note],
        [first, 'experiment "Shorter set": B rolled out'],
      );
    } finally {
      await server.close();
    }
  });
});
