import assert from 'node:assert/strict';
import type { ChildProcess } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { Studio, served } from './console-api.helpers';
import {
  Client,
  ENGINES,
  TestServer,
  WAIT_MS,
  initRecord,
  ownRedis,
  startTestServer,
  testConfig,
} from './helpers';

/** A request that fails, rather than waits, when the server does not answer. */
function ask(server: TestServer, path: string): Promise<Response> {
  return fetch(`${server.url}${path}`, { signal: AbortSignal.timeout(WAIT_MS) });
}

const COMMAND_TIMEOUT_MS = 300;

for (const engine of ENGINES.filter((e) => e.name !== 'sqlite')) {
  describe(`a Redis that stops answering (${engine.name})`, { skip: engine.skip }, () => {
    let redis: { url: string; proc: ChildProcess };
    let server: TestServer;
    before(async () => {
      redis = await ownRedis(engine.name === 'cluster');
      server = await startTestServer({
        engine: engine.name,
        redisUrl: redis.url,
        redisCommandTimeoutMs: COMMAND_TIMEOUT_MS,
        config: testConfig({
          limits: { maxQueuedEvents: 2 },
          rateLimits: {
            session: { perSecond: 100, burst: 100 },
            write: { perSecond: 1000, burst: 1000 },
            query: { perSecond: 1000, burst: 1000 },
            disconnectAfterDrops: 3,
          },
        }),
      });
    });
    after(async () => {
      redis.proc.kill('SIGCONT');
      await server?.close();
      redis.proc.kill('SIGKILL');
    });

    it('answers health, tuning, console and players in time, and keeps the players', async () => {
      const a = await Client.open(server.url);
      await a.init();
      const studio = await Studio.login(server);
      const tuning = await served(server);
      const healthy = await fetch(`${server.url}/healthz`);
      assert.equal(healthy.status, 200);

      redis.proc.kill('SIGSTOP');
      try {
        assert.equal((await ask(server, '/healthz')).status, 503);
        const stillServed = await (await ask(server, '/remote-config')).json();
        assert.deepEqual(stillServed, tuning, 'the last values stay in service');

        const page = await studio.call('GET', 'overview');
        assert.equal(page.status, 503);

        // More records than may wait: the store's slowness refuses them as busy, and the player,
        // who did nothing wrong, stays connected however many are refused.
        for (let i = 0; i < 8; i++) {
          a.emit('update_property', { keyValues: { score: String(i) }, properties: null });
        }
        const errors: any[] = [];
        while (errors.length < 8) errors.push(await a.next('server_error'));
        assert.ok(errors.filter((e) => e.error === 'busy').length >= 3, JSON.stringify(errors));
        assert.ok(a.socket.connected, 'the player is still connected');

        // A newcomer hears that the server cannot serve it, rather than waiting for ever.
        const b = await Client.open(server.url);
        const refused = await b.ask('init_session', initRecord(), 'server_error');
        assert.equal(refused.error, 'internal');
        b.close();
      } finally {
        redis.proc.kill('SIGCONT');
      }
      a.emit('update_property', { keyValues: { score: '500' }, properties: null });
      await a.settle();
      const me = await a.ask('my_rank', { leaderBoardId: 1, above: 0, below: 0, properties: null });
      assert.equal(me.userInfos[0].properties.score, '500');
      assert.equal((await fetch(`${server.url}/healthz`)).status, 200);
      a.close();
    });
  });
}
