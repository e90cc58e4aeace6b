import assert from 'node:assert/strict';
import http from 'node:http';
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

const KEY = 'timeBetweenShowInterstitial';

/**
 * The remote configuration a game gets, with or without its session token; each on a connection
 * of its own, so that several workers take turns.
 */
function config(server: { url: string }, token?: string): Promise<Record<string, string>> {
  return new Promise((resolve, reject) => {
    const req = http.get(
      `${server.url}/remote-config`,
      { agent: false, headers: token === undefined ? {} : { 'X-Player-Token': token } },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => {
          if (res.statusCode !== 200) return reject(new Error(`answered ${res.statusCode}`));
          resolve(JSON.parse(text));
        });
      },
    );
    req.on('error', reject);
  });
}

async function made(studio: Studio, body: unknown): Promise<number> {
  const r = await studio.call('POST', 'experiments', body);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.id;
}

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

/**
 * Players who join, are served their group's values, and play level 3 once: of group G's players
 * the share `win[G]` wins, spread evenly over the order they come in (so the shares are exact
 * whatever the group sizes). Also: each player of B sees two interstitials, of A one.
 */
async function population(
  server: TestServer,
  key: string,
  count: number,
  win: Record<string, number>,
) {
  const seen: Record<string, number> = { A: 0, B: 0 };
  const groups: Record<string, { group: string; token: string }> = {};
  for (let start = 0; start < count; start += 20) {
    await Promise.all(
      Array.from({ length: Math.min(20, count - start) }, async () => {
        const c = await player(server);
        const group = (await config(server, c.token))[key] === '45' ? 'B' : 'A';
        groups[c.userId] = { group, token: c.token };
        const k = seen[group]++;
        const state =
          Math.floor((k + 1) * win[group]) > Math.floor(k * win[group]) ? 'WIN' : 'LOSE';
        c.emit('log', { event: 'log_play', level: '3', state: 'PLAY' });
        c.emit('log', { event: 'log_play', level: '3', state });
        for (let i = 0; i < (group === 'B' ? 2 : 1); i++) {
          c.emit('log', { event: 'log_ads', type: 'INTERSTITIAL', state: 'SHOW', placement: 'p' });
        }
        await c.settle();
        c.close();
      }),
    );
  }
  return groups;
}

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
        variants: [
          { name: 'A', percent: 1, values: {} },
          { name: 'B', percent: 99, values: { timeStartToShowBanner: 45 } },
        ],
        newPlayersOnly: true,
      });
      server.clock.advance(1000);
      await started(studio, id);
      server.clock.advance(1000);
      const later = await player(server);
      assert.deepEqual(
        [
          (await config(server, before.token)).timeStartToShowBanner,
          (await config(server, later.token)).timeStartToShowBanner,
        ],
        ['60', '45'],
      );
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
