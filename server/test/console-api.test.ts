import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import { RedisConsoleStore } from '../src/console/redis-store';
import { SqliteConsoleStore } from '../src/console/sqlite-store';
import { ENGINES, TestServer, redisOf, startTestServer } from './helpers';
import { CONSOLE_TOKEN, DAY, Studio, loginFrom, served, story } from './console-api.helpers';

function date(server: TestServer, dayOffset: number): string {
  return new Date(server.clock.t - 7 * DAY + dayOffset * DAY).toISOString().slice(0, 10);
}

for (const engine of ENGINES) {
  describe(`studio console API (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    let studio: Studio;
    let ids: { a: string; b: string; c: string };
    const d = (n: number) => date(server, n);

    before(async () => {
      server = await startTestServer({ engine: engine.name });
      ids = await story(server);
      studio = await Studio.login(server);
    });
    after(() => server.close());

    it('counts the level funnel over any range, each player once per level', async () => {
      const week = await studio.get(`funnel?from=${d(0)}&to=${d(7)}`);
      assert.deepEqual(week, [
        { level: 1, players: 3, starts: 4, wins: 3, losses: 1, winRate: 0.75, share: 1 },
        { level: 2, players: 2, starts: 4, wins: 1, losses: 1, winRate: 0.25, share: 0.6667 },
        { level: 3, players: 1, starts: 1, wins: 1, losses: 0, winRate: 1, share: 0.3333 },
      ]);
      const pick = (rows: any[]) => rows.map((r) => [r.level, r.players, r.starts]);
      // Ann started level 2 on day 0 and again on day 1: one player in any range holding both.
      assert.deepEqual(pick(await studio.get(`funnel?from=${d(0)}&to=${d(1)}`)), [
        [1, 3, 4],
        [2, 1, 3],
        [3, 1, 1],
      ]);
      assert.deepEqual(pick(await studio.get(`funnel?from=${d(1)}&to=${d(1)}`)), [
        [1, 1, 1],
        [2, 1, 1],
        [3, 1, 1],
      ]);
      assert.deepEqual(pick(await studio.get(`funnel?from=${d(7)}&to=${d(7)}`)), [[2, 1, 1]]);
      assert.deepEqual(await studio.get(`funnel?from=${d(2)}&to=${d(6)}`), []);
    });

    it('shows players, sessions, retention and the median session by day', async () => {
      const o = await studio.get(`overview?from=${d(0)}&to=${d(7)}`);
      assert.equal(o.days.length, 8);
      const row = (players: number, np: number, ns: number, rs: number, r1: any, r7: any) => ({
        players,
        newPlayers: np,
        returningPlayers: players - np,
        sessions: ns + rs,
        newSessions: ns,
        returningSessions: rs,
        day1Retention: r1,
        day7Retention: r7,
      });
      const strip = ({ date: _, ...rest }: any) => rest;
      assert.deepEqual(o.days.map(strip), [
        row(2, 2, 2, 0, 0.5, 0.5),
        row(2, 1, 1, 1, 0, null),
        row(0, 0, 0, 0, null, null),
        row(0, 0, 0, 0, null, null),
        row(0, 0, 0, 0, null, null),
        row(0, 0, 0, 0, null, null),
        row(0, 0, 0, 0, null, null),
        row(1, 0, 0, 1, null, null),
      ]);
      assert.equal(o.days[0].date, d(0));
      // Sessions of 95 (first reported at 30), 40, 200, 10 and 60 seconds.
      assert.deepEqual(o.totals, {
        newPlayers: 3,
        sessions: 5,
        day1Retention: 0.3333,
        day7Retention: 0.5,
        medianSessionSeconds: 60,
      });
    });

    it('counts ad shows, completions and failures per type and placement, and revenue', async () => {
      const r = await studio.get(`ads?from=${d(0)}&to=${d(7)}`);
      assert.deepEqual(r.rows, [
        {
          date: d(0),
          type: 'INTERSTITIAL',
          placement: 'mainscene',
          shows: 1,
          completions: 0,
          failures: 0,
        },
        {
          date: d(0),
          type: 'REWARDED',
          placement: 'mainscene',
          shows: 1,
          completions: 1,
          failures: 1,
        },
        {
          date: d(1),
          type: 'OPEN_ADS',
          placement: '(other)',
          shows: 1,
          completions: 0,
          failures: 0,
        },
      ]);
      assert.deepEqual(r.revenue, [{ date: d(0), currency: 'USD', revenue: 0.02, impressions: 2 }]);
    });

    it('shows boards, a player with properties and sessions, and their rank', async () => {
      const boards = await studio.get('leaderboards?top=2');
      assert.equal(boards.app, 42);
      const all = boards.boards.find((x: any) => x.id === 1);
      assert.equal(all.total, 3);
      assert.deepEqual(
        all.top.map((e: any) => [e.rank, e.userId, e.score, e.name]),
        [
          [1, ids.b, 700, null],
          [2, ids.a, 500, 'Ann'],
        ],
      );
      // The desktop build announces app id -1: a negative id is an app like any other.
      assert.equal((await studio.get('leaderboards?app=-1')).boards[0].total, 0);
      const around = await studio.get(`leaderboards/1/players/${ids.a}?around=1`);
      assert.equal(around.rank, 2);
      assert.deepEqual(
        around.entries.map((e: any) => e.userId),
        [ids.b, ids.a, ids.c],
      );

      const p = await studio.get(`players/${ids.a}`);
      assert.deepEqual(p.properties, [
        { key: 'coins', value: '12', public: false },
        { key: 'name', value: 'Ann', public: true },
        { key: 'score', value: '500', public: true },
      ]);
      assert.deepEqual(
        p.sessions.map((s: any) => s.sessionTime),
        [200, 95],
      );
      assert.equal(p.createdAt, new Date(server.clock.t - 7 * DAY).toISOString());
      assert.equal(p.lastSeen, new Date(server.clock.t - 6 * DAY).toISOString());
      assert.deepEqual(
        p.ranks.find((r: any) => r.id === 1),
        {
          id: 1,
          season: 'all',
          rank: 2,
          total: 3,
        },
      );
      assert.equal((await studio.call('GET', 'players/nobody')).status, 404);

      // The limits in force, defaults filled in, as the server applies them.
      const limits = await studio.get('limits');
      assert.equal(limits.limits.maxPayloadBytes, 65536);
      assert.deepEqual(limits.abuseLimits.newPlayersPerAddress, { perSecond: 0.1, burst: 200 });
      assert.deepEqual(limits.rateLimits.write, { perSecond: 1000, burst: 1000 });
      assert.deepEqual(limits.leaderboards[1], {
        id: 2,
        property: 'score',
        order: 'desc',
        operator: 'best',
        reset: 'daily',
      });
    });

    it('edits remote values with the file check, serves them at once, and rolls back', async () => {
      const file = await served(server);
      const revision = async () => (await studio.get('remote-config')).revision as number;
      const put = async (edit: Record<string, unknown>) =>
        studio.call('PUT', 'remote-config', { ...edit, revision: await revision() });
      const bad: [unknown, string][] = [
        [{ timeStartToShowBanner: 'soon' }, 'timeStartToShowBanner'],
        [{ enableCheatInter: 'yes' }, 'enableCheatInter'],
        [{ appVersion: 1.5 }, 'appVersion'],
        [{ freeCoins: 1000 }, 'freeCoins'],
        [{ timeBetweenShowInterstitial: { v: 1 } }, 'timeBetweenShowInterstitial'],
        // The game reads 32-bit floats: these would make it throw its whole record away.
        [{ timeBetweenShowInterstitial: 1e39 }, 'timeBetweenShowInterstitial'],
        [{ timeBetweenShowInterstitial: '3.5e38' }, 'timeBetweenShowInterstitial'],
        [{ timeStartToShowAppOpen: 1e308 }, 'timeStartToShowAppOpen'],
        [{ timeStartToShowAppOpen: '1e-50' }, 'timeStartToShowAppOpen'],
        [{ appVersion: 9, revision: 'latest' }, 'revision'],
      ];
      for (const [edit, field] of bad) {
        const r = await studio.call('PUT', 'remote-config', { revision: 0, ...(edit as object) });
        assert.equal(r.status, 400, JSON.stringify(edit));
        assert.equal(r.body.field, field);
      }
      const bare = await studio.call('PUT', 'remote-config', { appVersion: 9 });
      assert.deepEqual([bare.status, bare.body.field], [400, 'revision']);
      assert.deepEqual(await served(server), file);
      assert.equal((await put({ appVersion: -2147483648 })).status, 200);
      assert.equal((await put({ appVersion: null })).status, 200);

      const set = await put({ timeBetweenShowInterstitial: 45 });
      assert.equal(set.status, 200);
      assert.equal(set.body.values.timeBetweenShowInterstitial, '45');
      assert.deepEqual(await served(server), { ...file, timeBetweenShowInterstitial: '45' });
      await put({ enableCheatInter: true });
      // The file still rules every field the console has not set.
      fs.writeFileSync(server.remoteConfigFile, '{"timeStartToShowBanner": 5}');
      const t = new Date(Date.now() + 5000);
      fs.utimesSync(server.remoteConfigFile, t, t);
      assert.deepEqual(await served(server), {
        timeStartToShowBanner: '5',
        timeBetweenShowInterstitial: '45',
        enableCheatInter: 'true',
      });
      const view = await studio.get('remote-config');
      assert.deepEqual(
        view.fields.find((f: any) => f.key === 'timeBetweenShowInterstitial'),
        {
          key: 'timeBetweenShowInterstitial',
          type: 'float',
          value: '45',
          file: null,
          console: '45',
        },
      );

      const history = await studio.get('remote-config/history');
      assert.deepEqual(
        history.slice(0, 2).map((h: any) => [h.who, h.changes]),
        [
          ['Mia', [{ key: 'enableCheatInter', before: null, after: 'true' }]],
          ['Mia', [{ key: 'timeBetweenShowInterstitial', before: null, after: '45' }]],
        ],
      );
      const rollBack = async (id: number) =>
        studio.call('POST', 'remote-config/rollback', { id, revision: await revision() });
      const undo = await rollBack(history[0].id);
      assert.equal(undo.status, 200);
      assert.equal(undo.body.change.rollbackOf, history[0].id);
      assert.deepEqual(await served(server), {
        timeStartToShowBanner: '5',
        timeBetweenShowInterstitial: '45',
      });
      await rollBack(history[1].id);
      assert.deepEqual(await served(server), { timeStartToShowBanner: '5' });
      assert.equal((await rollBack(999)).status, 404);
      assert.equal((await studio.get('remote-config/history')).length, 6);
      // A roll back chosen from an older history waits for no one: it is refused.
      const late = await studio.call('POST', 'remote-config/rollback', {
        id: history[0].id,
        revision: history[0].id,
      });
      assert.equal(late.status, 409);
      assert.equal(late.body.current.revision, await revision());
      assert.deepEqual(await served(server), { timeStartToShowBanner: '5' });
    });

    it('refuses an edit from a stale form with the current values, and lets every other save in', async () => {
      const seen = (await studio.get('remote-config')).revision;
      const noor = await Studio.login(server, 'Noor');
      const first = await noor.call('PUT', 'remote-config', {
        timeBetweenShowInterstitial: 20,
        revision: seen,
      });
      assert.equal(first.status, 200);
      // Mia's form still shows the revision from before Noor's save.
      const stale = await studio.call('PUT', 'remote-config', {
        timeBetweenShowInterstitial: 90,
        revision: seen,
      });
      assert.equal(stale.status, 409);
      assert.equal(stale.body.field, 'timeBetweenShowInterstitial');
      assert.equal(stale.body.current.revision, first.body.revision);
      assert.equal(stale.body.current.values.timeBetweenShowInterstitial, '20');
      assert.equal((await served(server)).timeBetweenShowInterstitial, '20');
      // A field nobody changed since goes in on top of Noor's.
      const other = await studio.call('PUT', 'remote-config', { appVersion: 3, revision: seen });
      assert.equal(other.status, 200);
      assert.equal(other.body.values.timeBetweenShowInterstitial, '20');

      // Six operators saving six fields from one form at once all get their turn.
      const base = other.body.revision;
      const six = {
        appVersion: 7,
        enableCheatInter: true,
        timeStartToShowInterstitial: 1,
        timeBetweenShowInterstitial: 2,
        timeStartToShowBanner: 3,
        timeStartToShowAppOpen: 4,
      };
      const operators = await Promise.all(
        Object.keys(six).map((_, i) => Studio.login(server, `Op${i}`)),
      );
      const answers = await Promise.all(
        Object.entries(six).map(([k, v], i) =>
          operators[i].call('PUT', 'remote-config', { [k]: v, revision: base }),
        ),
      );
      assert.deepEqual(
        answers.map((a) => a.status),
        answers.map(() => 200),
      );
      assert.deepEqual(
        await served(server),
        Object.fromEntries(Object.entries(six).map(([k, v]) => [k, String(v)])),
      );
      const history = await studio.get('remote-config/history?limit=6');
      assert.deepEqual(
        history.map((h: any) => h.who).sort(),
        operators.map((_, i) => `Op${i}`),
      );
      // The same field from one form by two: one of them is told.
      const both = await Promise.all(
        [operators[0], operators[1]].map((o, i) =>
          o.call('PUT', 'remote-config', { appVersion: 100 + i, revision: history[0].id }),
        ),
      );
      assert.deepEqual(both.map((a) => a.status).sort(), [200, 409]);
    });

    it('never serves, nor rolls back to, stored values the game cannot read', async () => {
      // Rows as an older release wrote them, straight into the console's store.
      const redis = engine.name === 'sqlite' ? null : redisOf(engine.name);
      const direct = redis
        ? new RedisConsoleStore(redis, server.prefix)
        : new SqliteConsoleStore(path.join(server.dataDir, 'console.sqlite'));
      const rows: [Record<string, string>, string][] = [
        [{ timeStartToShowBanner: 'abc' }, 'timeStartToShowBanner'],
        [{ timeStartToShowBanner: 'NaN' }, 'timeStartToShowBanner'],
        [{ timeStartToShowAppOpen: '1e39' }, 'timeStartToShowAppOpen'],
        [{ freeCoins: '1000' }, 'freeCoins'],
      ];
      try {
        for (const [values, field] of rows) {
          const head = await direct.remoteHead();
          await direct.remoteSet({ ...head.values, ...values }, 'old', null, Date.now());
          // Kept in the store, it is still never served: the game would drop its whole record.
          const now = await served(server);
          for (const [k, v] of Object.entries(values)) assert.notEqual(now[k], v, k);
          // The change after it hands the field back, so rolling that one back would restore it.
          const bad = await direct.remoteHead();
          const after = { ...bad.values };
          for (const k of Object.keys(values)) delete after[k];
          const undo = (await direct.remoteSet(after, 'old', null, Date.now()))!;
          const before = await served(server);
          const r = await studio.call('POST', 'remote-config/rollback', {
            id: undo.id,
            revision: undo.id,
          });
          assert.equal(r.status, 409, JSON.stringify(values));
          assert.equal(r.body.field, field);
          assert.deepEqual(await served(server), before);
        }
      } finally {
        await direct.close();
        redis?.disconnect();
      }
    });

    it('refuses requests without the cookie, with a forged token or a wrong password', async () => {
      const before = await served(server);
      const stranger = new Studio(server);
      for (const p of [
        'funnel',
        'overview',
        'ads',
        'leaderboards',
        `players/${ids.a}`,
        'session',
      ]) {
        assert.equal((await stranger.call('GET', p)).status, 401, p);
      }
      assert.equal((await stranger.call('PUT', 'remote-config', { appVersion: 9 })).status, 401);
      const forged = new Studio(server);
      forged.cookie = studio.cookie;
      forged.csrf = 'x'.repeat(43);
      assert.equal((await forged.call('PUT', 'remote-config', { appVersion: 9 })).status, 403);
      assert.equal((await forged.call('POST', 'remote-config/rollback', {})).status, 403);
      const bare = await forged.call(
        'PUT',
        'remote-config',
        { appVersion: 9 },
        { 'X-CSRF-Token': '' },
      );
      assert.equal(bare.status, 403);
      assert.deepEqual(await served(server), before);

      const wrong = await fetch(`${server.url}/console/api/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: `${CONSOLE_TOKEN}x` }),
      });
      assert.equal(wrong.status, 401);
      const badName = await fetch(`${server.url}/console/api/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: CONSOLE_TOKEN, user: '<b>me</b>' }),
      });
      assert.deepEqual([badName.status, ((await badName.json()) as any).field], [400, 'user']);
      assert.equal(badName.headers.get('set-cookie'), null);
      assert.equal(wrong.headers.get('set-cookie'), null);
      assert.ok(!server.log.lines.some((l) => l.includes(CONSOLE_TOKEN)));
    });

    it('sets a strict, script-proof cookie, and logging out ends the login', async () => {
      const res = await fetch(`${server.url}/console/api/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token: CONSOLE_TOKEN }),
      });
      const cookie = res.headers.get('set-cookie') ?? '';
      for (const part of ['HttpOnly', 'SameSite=Strict', 'Path=/console']) {
        assert.ok(cookie.includes(part), `${part} in ${cookie}`);
      }
      const s = new Studio(server);
      s.cookie = cookie.split(';')[0];
      s.csrf = ((await res.json()) as any).csrfToken;
      assert.equal((await s.get('session')).user, 'studio');
      assert.equal((await s.call('POST', 'logout', {})).status, 200);
      assert.equal((await s.call('GET', 'funnel')).status, 401);
    });
  });
}

describe('console access settings', () => {
  it('generates a token at first start, owner-only, logs where it is and never the value', async () => {
    const saved = process.env.CONSOLE_TOKEN;
    delete process.env.CONSOLE_TOKEN;
    try {
      const first = await startTestServer({ engine: 'sqlite' });
      const file = path.join(first.dataDir, 'console-token');
      const token = fs.readFileSync(file, 'utf8').trim();
      assert.equal(fs.statSync(file).mode & 0o777, 0o600);
      assert.ok(first.log.lines.some((l) => l.includes(file)));
      assert.ok(!first.log.lines.some((l) => l.includes(token)));
      await first.close();
      // The next start keeps it.
      const second = await startTestServer({ engine: 'sqlite', dataDir: first.dataDir });
      const res = await fetch(`${second.url}/console/api/login`, {
        method: 'POST',
        headers: { 'Content-Type': 'application/json' },
        body: JSON.stringify({ token }),
      });
      assert.equal(res.status, 200);
      await second.close();
      // Opened up by hand, it is closed again; emptied, it is replaced by a new token.
      fs.chmodSync(file, 0o644);
      await (await startTestServer({ engine: 'sqlite', dataDir: first.dataDir })).close();
      assert.equal(fs.statSync(file).mode & 0o777, 0o600);
      assert.equal(fs.readFileSync(file, 'utf8').trim(), token);
      fs.writeFileSync(file, '');
      await (await startTestServer({ engine: 'sqlite', dataDir: first.dataDir })).close();
      assert.match(fs.readFileSync(file, 'utf8').trim(), /^[A-Za-z0-9_-]{32}$/);
      assert.equal(fs.statSync(file).mode & 0o777, 0o600);
    } finally {
      process.env.CONSOLE_TOKEN = saved;
    }
  });

  it('gives every node started at once on one data folder the same token', async () => {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-token-'));
    const access = path.join(__dirname, '..', 'src', 'console', 'access.js');
    // Every process waits for one moment, so that they reach the folder together.
    const at = Date.now() + 1500;
    const script =
      `const { consoleToken } = require(${JSON.stringify(access)});` +
      `while (Date.now() < ${at});` +
      `const quiet = { info() {}, warn() {}, error() {} };` +
      `process.stdout.write(consoleToken(undefined, ${JSON.stringify(dir)}, quiet));`;
    try {
      const runs = await Promise.all(
        Array.from(
          { length: 12 },
          () =>
            new Promise<{ code: number | null; out: string }>((resolve) => {
              const child = spawn(process.execPath, ['-e', script], {
                stdio: ['ignore', 'pipe', 'inherit'],
              });
              let out = '';
              child.stdout.on('data', (d) => (out += d));
              child.on('exit', (code) => resolve({ code, out }));
            }),
        ),
      );
      const stored = fs.readFileSync(path.join(dir, 'console-token'), 'utf8').trim();
      assert.deepEqual(
        runs.map((r) => [r.code, r.out]),
        runs.map(() => [0, stored]),
      );
      assert.deepEqual(fs.readdirSync(dir), ['console-token'], 'no temporary file left');
    } finally {
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

for (const engine of ENGINES) {
  describe(`console logins (${engine.name})`, { skip: engine.skip }, () => {
    it('lets the right token in whatever guesses come from one address or many', async () => {
      const server = await startTestServer({ engine: engine.name });
      try {
        const statuses = [];
        for (let i = 0; i < 6; i++) statuses.push(await loginFrom(server, 'guess', '127.0.0.1'));
        assert.deepEqual(statuses, [401, 401, 401, 401, 401, 429]);
        assert.equal(await loginFrom(server, CONSOLE_TOKEN, '127.0.0.1'), 200);

        // Guessers on 200 addresses keep the allowance of all logins spent; the operator, on an
        // address of their own, gets in every time.
        const operator: number[] = [];
        const refused: number[] = [];
        for (let round = 0; round < 12; round++) {
          const guesses = Array.from({ length: 20 }, (_, i) =>
            loginFrom(server, `guess-${round}-${i}`, `127.0.${1 + round}.${1 + i * 10}`),
          );
          const [mine, ...theirs] = await Promise.all([
            loginFrom(server, CONSOLE_TOKEN, '127.0.0.2'),
            ...guesses,
          ]);
          operator.push(mine);
          refused.push(theirs.filter((s) => s === 429).length);
        }
        assert.deepEqual(
          operator,
          operator.map(() => 200),
        );
        // The allowance of all (30, one more a second) is spent in the first rounds.
        assert.ok(
          refused.slice(2).every((n) => n >= 15),
          refused.join(' '),
        );
        assert.ok(!server.log.lines.some((l) => l.includes(CONSOLE_TOKEN)));
      } finally {
        await server.close();
      }
    });

    it('ends the logins opened under a token once the token changes', async () => {
      const before = 'first-console-token-0123456789';
      const first = await startTestServer({ engine: engine.name, consoleToken: before });
      const mia = await Studio.login(first, 'Mia', before);
      await first.close();
      const again = (token: string) =>
        startTestServer({
          engine: engine.name,
          dataDir: first.dataDir,
          prefix: first.prefix,
          consoleToken: token,
        });
      // A restart with the same token keeps the login.
      const same = await again(before);
      try {
        assert.equal(
          (await new Studio(same).call('GET', 'session', undefined, { Cookie: mia.cookie })).status,
          200,
        );
      } finally {
        await same.close();
      }
      const changed = await again('second-console-token-0123456789');
      try {
        const old = new Studio(changed);
        old.cookie = mia.cookie;
        old.csrf = mia.csrf;
        assert.equal((await old.call('GET', 'session')).status, 401);
        assert.equal((await old.call('GET', 'remote-config')).status, 401);
        assert.equal((await old.call('POST', 'remote-config/rollback', {})).status, 401);
        assert.equal(await loginFrom(changed, before, '127.0.0.1'), 401);
        await Studio.login(changed, 'Mia', 'second-console-token-0123456789');
      } finally {
        await changed.close();
      }
    });
  });
}
