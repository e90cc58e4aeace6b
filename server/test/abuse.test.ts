import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { effectiveLimits } from '../src/config';
import {
  Client,
  ENGINES,
  TestServer,
  player,
  startTestServer,
  storedLogs,
  testConfig,
} from './helpers';

const DAY = 86400000;

for (const engine of ENGINES) {
  describe(
    `daily limits per address and per player (${engine.name})`,
    { skip: engine.skip },
    () => {
      let server: TestServer;
      before(async () => {
        server = await startTestServer({
          engine: engine.name,
          config: testConfig({
            abuseLimits: {
              newPlayersPerAddressPerDay: 3,
              logsPerPlayerPerDay: 3,
              logBytesPerPlayerPerDay: 1024,
              logsPerAddressPerDay: 5,
            },
          }),
        });
      });
      after(() => server.close());

      it('limits new players per address, not returning ones, and forgives the next day', async () => {
        const made: Client[] = [];
        for (let i = 0; i < 3; i++) made.push(await player(server));
        const extra = await Client.open(server.url);
        const err = await extra.ask(
          'init_session',
          { accessToken: null, appId: 42, properties: null },
          'server_error',
        );
        assert.deepEqual([err.event, err.error], ['init_session', 'rate_limited']);
        // A player with a token is not new.
        const back = await Client.open(server.url);
        back.token = made[0].token;
        assert.equal((await back.init()).userInfo.id, made[0].userId);
        server.clock.advance(DAY);
        assert.match((await extra.init()).userInfo.id, /^[0-9a-f]{16}$/);
        for (const c of [...made, extra, back]) c.close();
      });

      it('limits log records and bytes per player, and records per address', async () => {
        server.clock.advance(2 * DAY);
        const a = await player(server);
        const b = await player(server);
        const cases: [Client, Record<string, string>, string | null][] = [
          [a, { event: 'big', v: 'x'.repeat(500) }, null],
          [a, { event: 'too_big', v: 'x'.repeat(510) }, 'rate_limited'],
          [a, { event: 'a2' }, null],
          [a, { event: 'a3' }, null],
          [a, { event: 'a4' }, 'rate_limited'],
          [b, { event: 'b1' }, null],
          [b, { event: 'b2' }, null],
          // Five from this address so far: a's three and b's two.
          [b, { event: 'b3' }, 'rate_limited'],
        ];
        for (const [c, fields, code] of cases) {
          if (code) {
            const err = await c.ask('log', fields, 'server_error');
            assert.deepEqual([err.event, err.error], ['log', code], fields.event);
          } else {
            c.emit('log', fields);
            await c.settle();
          }
        }
        const logged = (await storedLogs(server)).map((f) => f.event);
        assert.deepEqual(logged, ['big', 'a2', 'a3', 'b1', 'b2']);
        a.close();
        b.close();
      });

      it('shows the limits in force with their defaults filled in', () => {
        const shown = server.game.settings();
        assert.equal(shown.abuseLimits.logsPerPlayerPerDay, 3);
        assert.equal(shown.abuseLimits.logBytesPerAddressPerDay, 64 * 1048576);
        assert.deepEqual(shown, effectiveLimits(testConfig({ abuseLimits: shown.abuseLimits })));
      });
    },
  );
}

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
