import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { effectiveLimits } from '../src/config';
import {
  Client,
  ENGINES,
  TestServer,
  initRecord,
  player,
  startTestServer,
  storedLogs,
  testConfig,
} from './helpers';

const MINUTE = 60000;
/** Long enough for every allowance below to be full again. */
const REFILL = 86400000;

/** Sends `n` log records on each client, one from each in turn, as a crowd would. */
async function flood(clients: Client[], n: number, tag: string) {
  for (let i = 0; i < n; i++) {
    for (const c of clients) c.emit('log', { event: tag, i: String(i) });
  }
  await Promise.all(clients.map((c) => c.settle()));
}

function refusals(c: Client): number {
  return c.take('server_error').filter((e) => e.event === 'log' && e.error === 'rate_limited')
    .length;
}

for (const engine of ENGINES) {
  describe(`allowances per address and per player (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({
          abuseLimits: {
            newPlayersPerAddress: { burst: 3, perSecond: 1 / 60 },
            logsPerPlayer: { burst: 40, perSecond: 1 },
            logBytesPerPlayer: { burst: 2048, perSecond: 1 },
            logsPerAddress: { burst: 100, perSecond: 2 },
          },
        }),
      });
    });
    after(() => server.close());

    it('refills new players per address within minutes, and never holds back returning ones', async () => {
      const made: Client[] = [];
      for (let i = 0; i < 3; i++) made.push(await player(server));
      const extra = await Client.open(server.url);
      const err = await extra.ask('init_session', initRecord(), 'server_error');
      assert.deepEqual([err.event, err.error], ['init_session', 'rate_limited']);
      // A player with a token is not new.
      const back = await Client.open(server.url);
      back.token = made[0].token;
      assert.equal((await back.init()).userInfo.id, made[0].userId);
      server.clock.advance(MINUTE);
      assert.match((await extra.init()).userInfo.id, /^[0-9a-f]{16}$/);
      const late = await extra.ask('init_session', initRecord(), 'server_error');
      assert.equal(late.error, 'rate_limited');
      for (const c of [...made, extra, back]) c.close();
    });

    it("limits a player's log records and bytes", async () => {
      server.clock.advance(REFILL);
      const a = await player(server);
      const cases: [Record<string, string>, string | null][] = [
        [{ event: 'big', v: 'x'.repeat(500), w: 'x'.repeat(500) }, null],
        [
          { event: 'too_big', v: 'x'.repeat(500), w: 'x'.repeat(500), z: 'x'.repeat(100) },
          'rate_limited',
        ],
        [{ event: 'small' }, null],
      ];
      for (const [fields, code] of cases) {
        if (code) {
          const err = await a.ask('log', fields, 'server_error');
          assert.deepEqual([err.event, err.error], ['log', code], fields.event);
        } else {
          a.emit('log', fields);
          await a.settle();
        }
      }
      // Bytes refill at one a second: the big record fits again a few minutes on.
      server.clock.advance(10 * MINUTE);
      a.emit('log', { event: 'later', v: 'x'.repeat(500), w: 'x'.repeat(500), z: 'x'.repeat(100) });
      await a.settle();
      assert.deepEqual(a.take('server_error'), []);
      const logged = (await storedLogs(server)).map((f) => f.event);
      assert.deepEqual(logged.slice(-3), ['big', 'small', 'later']);
      a.close();
    });

    it('keeps serving honest players behind an address an attacker floods', async () => {
      server.clock.advance(REFILL);
      const before = (await storedLogs(server)).length;
      const honest = await player(server);
      const attackers: Client[] = [];
      for (let i = 0; i < 2; i++) attackers.push(await player(server));
      // Four attacker players could take 160 of the address's 100 on their own allowances; an
      // honest one spends a little of theirs at a time.
      server.clock.advance(2 * MINUTE);
      for (let i = 0; i < 2; i++) attackers.push(await player(server));
      await flood(attackers, 60, 'attack');
      const attackRefused = attackers.reduce((n, c) => n + refusals(c), 0);
      await flood([honest], 5, 'honest');
      assert.equal(refusals(honest), 0);
      // Ten seconds later the attackers have some of their own back, the honest player too.
      server.clock.advance(10000);
      await flood(attackers, 60, 'attack');
      await flood([honest], 5, 'honest');
      assert.equal(refusals(honest), 0);
      assert.ok(honest.socket.connected);
      const logged = (await storedLogs(server)).slice(before).map((f) => f.event);
      assert.equal(logged.filter((e) => e === 'honest').length, 10);
      // The attackers got part of the address's allowance, never all of it.
      const attacks = logged.filter((e) => e === 'attack').length;
      assert.ok(attackRefused > 0 && attacks < 100, `${attacks} attack records stored`);
      for (const c of [honest, ...attackers]) c.close();
    });

    it('shows the limits in force with their defaults filled in', () => {
      const shown = server.game.settings();
      assert.deepEqual(shown.abuseLimits.logsPerPlayer, { burst: 40, perSecond: 1 });
      assert.deepEqual(shown.abuseLimits.logBytesPerAddress, {
        burst: 64 * 1048576,
        perSecond: 8192,
      });
      assert.deepEqual(shown, effectiveLimits(testConfig({ abuseLimits: shown.abuseLimits })));
    });
  });
}

describe("refusals for the server's own reasons", () => {
  let server: TestServer;
  before(async () => {
    const base = testConfig();
    server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({
        abuseLimits: { logsPerPlayer: { burst: 2, perSecond: 0.001 } },
        rateLimits: { ...base.rateLimits, disconnectAfterDrops: 3 },
      }),
    });
  });
  after(() => server.close());

  it('never count towards disconnecting the player, as its own faults do', async () => {
    const a = await player(server);
    await flood([a], 8, 'spent');
    assert.equal(refusals(a), 6);
    assert.ok(a.socket.connected, 'a spent allowance is no reason to disconnect');
    // The same number of records the server cannot read is.
    for (let i = 0; i < 3; i++) a.emit('no_such_event', {});
    await new Promise((resolve) => a.socket.once('disconnect', resolve));
  });
});

describe('shedding load while the event loop runs late', () => {
  let server: TestServer;
  before(async () => {
    server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({ limits: { shedAboveLagMs: 50 } }),
      dropSummaryMs: 200,
    });
  });
  after(() => server.close());

  it('answers ordinary records busy and still shakes hands, then serves again', async () => {
    const busy = await player(server);
    const fresh = await Client.open(server.url);
    const query = { leaderBoardId: 1, from: 1, to: 10, properties: null };
    // Hold the loop as a burst of heavy work would, then send at once.
    const until = performance.now() + 200;
    while (performance.now() < until);
    const shed = busy.next('server_error');
    const handshake = fresh.next('init_session');
    busy.emit('leader_board', query);
    fresh.emit('init_session', { accessToken: null, appId: 42, properties: null });
    assert.deepEqual([(await shed).event, (await shed).error], ['leader_board', 'busy']);
    assert.match((await handshake).userInfo.id, /^[0-9a-f]{16}$/);
    await new Promise((r) => setTimeout(r, 100));
    assert.deepEqual((await busy.ask('leader_board', query)).userInfos, []);
    // The refusal is told once in the interval's summary, not on a line of its own.
    await new Promise((r) => setTimeout(r, 300));
    const told = server.log.lines.filter((l) => l.includes('dropped'));
    assert.equal(told.length, 1, told.join('\n'));
    assert.match(
      told[0],
      /dropped 1 record from 1 socket in the last 0\.2 s: 1 "leader_board" \(busy\)/,
    );
    busy.close();
    fresh.close();
  });
});
