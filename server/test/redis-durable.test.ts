import assert from 'node:assert/strict';
import type { ChildProcess } from 'node:child_process';
import { after, before, describe, it } from 'node:test';
import { Redis } from 'ioredis';
import {
  Client,
  ENGINES,
  TestServer,
  initRecord,
  ownRedis,
  startTestServer,
  testConfig,
} from './helpers';

const WAIT_TIMEOUT_MS = 200;
const FAST = {
  rateLimits: {
    session: { perSecond: 100, burst: 100 },
    write: { perSecond: 1000, burst: 1000 },
    query: { perSecond: 1000, burst: 1000 },
  },
};

describe('writes answered only once a replica holds them', () => {
  let master: { url: string; proc: ChildProcess };
  let replica: { url: string; proc: ChildProcess };
  let server: TestServer;
  let onReplica: Redis;
  before(async () => {
    master = await ownRedis(false);
    replica = await ownRedis(false, master.url);
    onReplica = new Redis(replica.url, { maxRetriesPerRequest: 1 });
    server = await startTestServer({
      engine: 'redis',
      redisUrl: master.url,
      redisDurability: { replicas: 1, timeoutMs: WAIT_TIMEOUT_MS },
      config: testConfig(FAST),
    });
  });
  after(async () => {
    replica?.proc.kill('SIGCONT');
    await server?.close();
    onReplica?.disconnect();
    replica?.proc.kill('SIGKILL');
    master?.proc.kill('SIGKILL');
  });

  it('has a write on the replica when it is answered, and answers busy while the replica is away', async () => {
    const a = await Client.open(server.url);
    await a.init();
    const props = `${server.prefix}props:{${a.userId}}`;
    a.emit('update_property', { keyValues: { score: '100' }, properties: null });
    await a.settle();
    assert.deepEqual(a.take('server_error'), []);
    // Read from the replica itself the moment the player heard: nothing may be in flight.
    assert.equal(await onReplica.hget(props, 'score'), '100');

    replica.proc.kill('SIGSTOP');
    try {
      a.emit('update_property', { keyValues: { score: '200' }, properties: null });
      const refused = await a.next('server_error');
      assert.deepEqual([refused.event, refused.error], ['update_property', 'busy']);
      assert.ok(a.socket.connected, 'the player stays connected');
    } finally {
      replica.proc.kill('SIGCONT');
    }
    // Tried again once the replica is back, the write goes through and is answered.
    a.emit('update_property', { keyValues: { score: '300' }, properties: null });
    await a.settle();
    assert.deepEqual(a.take('server_error'), []);
    assert.equal(await onReplica.hget(props, 'score'), '300');
    a.close();
  });
});

const cluster = ENGINES.find((e) => e.name === 'cluster')!;
describe('writes on a cluster whose masters have no replica', { skip: cluster.skip }, () => {
  let server: TestServer;
  before(async () => {
    server = await startTestServer({
      engine: 'cluster',
      redisDurability: { replicas: 1, timeoutMs: WAIT_TIMEOUT_MS },
      config: testConfig(FAST),
    });
  });
  after(async () => {
    await server?.close();
  });

  it('answers busy rather than a handshake that no replica holds', async () => {
    const a = await Client.open(server.url);
    const refused = await a.ask('init_session', initRecord(), 'server_error');
    assert.deepEqual([refused.event, refused.error], ['init_session', 'busy']);
    a.close();
  });
});
