import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import { after, before, describe, it } from 'node:test';
import { AddressRule, clientAddress, proxyList } from '../src/address';
import { parseGameConfig } from '../src/config';
import { Allowances, Amounts, MemoryQuota, Taken } from '../src/quota';
import { RedisStorage } from '../src/storage/redis';
import { Studio } from './console-api.helpers';
import {
  Client,
  ENGINES,
  TestServer,
  initRecord,
  player,
  redisOf,
  startTestServer,
  testConfig,
} from './helpers';

/** One allowance call: a step of `dt` ms, then a take. */
type Step = [dt: number, subject: string, amounts: Amounts, keep: number];

const ALLOWANCES: Allowances = {
  n: { burst: 10, perSecond: 2 },
  bytes: { burst: 1000, perSecond: 0.5 },
};
const STEPS: Step[] = [
  [0, 'a', { n: 4, bytes: 100 }, 0],
  [0, 'a', { n: 7 }, 0],
  [0, 'a', { n: 6, bytes: 901 }, 0],
  [0, 'a', { n: 6 }, 0],
  [250, 'a', { n: 1 }, 0],
  [1000, 'a', { n: 1 }, 0.75],
  [1000, 'a', { n: 1 }, 0.3],
  [0, 'b', { n: 10, bytes: 1000 }, 0],
  [0, 'b', { n: 1 }, 0],
  [-5000, 'b', { n: 1 }, 0],
  [60000, 'a', { n: 2, bytes: 1 }, 0.8],
  [3600000, 'b', { n: 10, bytes: 1000 }, 1],
  [0, 'b', { n: 1 }, 0],
];

async function run(take: (s: Step, now: number) => Promise<Taken>): Promise<Taken[]> {
  let now = 1_900_000_000_000;
  const out: Taken[] = [];
  for (const step of STEPS) {
    now += step[0];
    out.push(await take(step, now));
  }
  return out;
}

describe('allowance buckets', () => {
  let memory: Taken[];
  before(async () => {
    const q = new MemoryQuota();
    memory = await run(async ([, s, amounts, keep], now) =>
      q.take(s, amounts, ALLOWANCES, keep, now),
    );
  });

  it('refill, take all or nothing, and keep the share asked for', () => {
    const ok = memory.map((t) => t.ok);
    const cases: [ok: boolean, fullness: number][] = [
      [true, 1], // a: 6 of 10 and 900 of 1000 left
      [false, 0.6], // 7 of 6
      [false, 0.6], // 901 bytes of 900, so the 6 of n are not taken either
      [true, 0.6], // a: no n left
      [false, 0.05], // a quarter second refills half of one
      [false, 0.25], // 2.5 there, but 7.5 of 10 must stay
      [true, 0.45], // 4.5 there, 3 must stay
      [true, 1], // b: all of both
      [false, 0],
      [false, 0], // a clock that runs back refills nothing
      [true, 0.928625], // a: n full again, bytes 928.6 after 57.25 s at 0.5/s; 80% stays
      [false, 1], // b full, but all of it must stay
      [true, 1],
    ];
    assert.deepEqual(
      memory.map((t) => [t.ok, t.fullness]),
      cases,
    );
  });

  for (const engine of ENGINES.filter((e) => e.name !== 'sqlite')) {
    it(
      `gives the same answers in the Redis script (${engine.name})`,
      {
        skip: engine.skip,
      },
      async () => {
        const client = redisOf(engine.name);
        try {
          const store = new RedisStorage(client, `t${crypto.randomBytes(4).toString('hex')}:`);
          const redis = await run(([, s, amounts, keep], now) =>
            store.takeQuota(s, amounts, ALLOWANCES, keep, now),
          );
          assert.deepEqual(redis, memory);
        } finally {
          client.disconnect();
        }
      },
    );
  }
});

describe('reading the limits from the configuration', () => {
  const abuse = (abuseLimits: unknown) => parseGameConfig({ leaderboards: [], abuseLimits });

  it('reads daily settings of older configurations as buckets refilled over the day', () => {
    const read = abuse({
      newPlayersPerAddressPerDay: 864,
      logsPerPlayer: { burst: 7, perSecond: 1 },
    });
    assert.deepEqual(read.abuseLimits.newPlayersPerAddress, { burst: 864, perSecond: 0.01 });
    assert.deepEqual(read.abuseLimits.logsPerPlayer, { burst: 7, perSecond: 1 });
    assert.deepEqual(abuse({}).abuseLimits.logsPerAddress, { burst: 100000, perSecond: 20 });
  });

  const refused: [string, Record<string, unknown>][] = [
    [
      'a setting given both ways',
      { logsPerPlayerPerDay: 5, logsPerPlayer: { burst: 5, perSecond: 1 } },
    ],
    ['a daily setting that is no whole number', { logsPerAddressPerDay: 2.5 }],
    ['a bucket without refill', { logsPerPlayer: { burst: 5, perSecond: 0 } }],
    ['a proxy that is no address', { trustedProxies: ['proxy.internal'] }],
    ['a proxy range past 32 bits', { trustedProxies: ['10.0.0.0/33'] }],
  ];
  for (const [what, abuseLimits] of refused) {
    it(`refuses ${what}`, () => assert.throws(() => abuse(abuseLimits)));
  }

  it('takes app ids as 32-bit numbers only', () => {
    const apps = (appIds: unknown) => () => parseGameConfig({ leaderboards: [], appIds });
    assert.deepEqual(apps([3, -2147483648])().appIds, [3, -2147483648]);
    assert.throws(apps([2 ** 31]));
  });
});

describe('the address a connection counts under', () => {
  const rule = (trustForwardedFor: boolean, proxies: string[]): AddressRule => ({
    trustForwardedFor,
    proxies: proxyList(proxies),
    anyProxies: proxies.length > 0,
  });
  const cases: [string, AddressRule, string, string | string[] | undefined, string][] = [
    ['no header read by default', rule(false, []), '203.0.113.9', '1.1.1.1', '203.0.113.9'],
    ['mapped IPv4 is plain IPv4', rule(false, []), '::ffff:203.0.113.9', undefined, '203.0.113.9'],
    ['the old switch: first entry', rule(true, []), '203.0.113.9', '1.1.1.1, 2.2.2.2', '1.1.1.1'],
    ['the old switch, no header', rule(true, []), '203.0.113.9', undefined, '203.0.113.9'],
    ['a peer not listed', rule(true, ['10.0.0.0/8']), '203.0.113.9', '1.1.1.1', '203.0.113.9'],
    [
      'a listed proxy',
      rule(false, ['10.0.0.0/8']),
      '::ffff:10.1.2.3',
      '198.51.100.7',
      '198.51.100.7',
    ],
    [
      'what a client wrote before the proxy',
      rule(false, ['10.0.0.0/8']),
      '10.1.2.3',
      '1.1.1.1, 198.51.100.7',
      '198.51.100.7',
    ],
    [
      'two proxies in a row',
      rule(false, ['10.0.0.1', '10.0.0.2']),
      '10.0.0.2',
      ['1.1.1.1, 198.51.100.7', '10.0.0.1'],
      '198.51.100.7',
    ],
    ['IPv6 ranges', rule(false, ['fd00::/8']), 'fd00::1', '2001:db8::5', '2001:db8::5'],
    ['a proxy with no header', rule(false, ['10.0.0.0/8']), '10.1.2.3', undefined, '10.1.2.3'],
  ];
  for (const [what, r, peer, header, want] of cases) {
    it(what, () => assert.equal(clientAddress(peer, header, r), want));
  }

  it('says at start that the old switch alone lets clients pick their address', async () => {
    const warned = async (abuseLimits: Record<string, unknown>) => {
      const server = await startTestServer({
        engine: 'sqlite',
        config: testConfig({ abuseLimits }),
      });
      await server.close();
      return server.log.lines.some((l) => /^warn .*trustForwardedFor.*trustedProxies/.test(l));
    };
    assert.equal(await warned({ trustForwardedFor: true }), true);
    assert.equal(await warned({ trustForwardedFor: true, trustedProxies: ['127.0.0.1'] }), false);
    assert.equal(await warned({}), false);
  });

  it('counts new players under the address a listed proxy names', async () => {
    const server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({
        abuseLimits: {
          trustedProxies: ['127.0.0.1'],
          newPlayersPerAddress: { burst: 1, perSecond: 0.001 },
        },
      }),
    });
    try {
      const from = (address: string) =>
        Client.open(server.url, { extraHeaders: { 'X-Forwarded-For': address } });
      const clients = [await from('198.51.100.1'), await from('198.51.100.2')];
      for (const c of clients) await c.init();
      const again = await from('6.6.6.6, 198.51.100.1');
      const err = await again.ask('init_session', initRecord(), 'server_error');
      assert.equal(err.error, 'rate_limited');
      for (const c of [...clients, again]) c.close();
    } finally {
      await server.close();
    }
  });
});

describe('app ids', () => {
  it('serves positive app ids when none are configured', async () => {
    const server = await startTestServer({ engine: 'sqlite' });
    try {
      const c = await Client.open(server.url);
      for (const appId of [0, -1, -2147483648]) {
        const err = await c.ask('init_session', initRecord({ appId }), 'server_error');
        assert.deepEqual([appId, err.error], [appId, 'unknown_app']);
      }
      assert.match((await c.init({ appId: 2147483647 })).userInfo.id, /^[0-9a-f]{16}$/);
      c.close();
    } finally {
      await server.close();
    }
  });

  it('serves the listed ones only and opens the console on the first of them', async () => {
    const server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({ appIds: [42, 7, -5] }),
    });
    try {
      for (const appId of [7, -5, 42]) {
        const c = await Client.open(server.url);
        await c.init({ appId });
        c.close();
      }
      const c = await Client.open(server.url);
      const err = await c.ask('init_session', initRecord({ appId: 1 }), 'server_error');
      assert.equal(err.error, 'unknown_app');
      c.close();
      const studio = await Studio.login(server);
      const view = await studio.get('leaderboards');
      assert.equal(view.app, 42);
      assert.deepEqual(view.apps, [-5, 7, 42]);
    } finally {
      await server.close();
    }
  });
});

for (const engine of ENGINES.filter((e) => e.name !== 'sqlite')) {
  describe(`rate limits of one player on two nodes (${engine.name})`, { skip: engine.skip }, () => {
    const config = testConfig({
      rateLimits: {
        session: { perSecond: 100, burst: 100 },
        write: { perSecond: 0.001, burst: 10 },
        query: { perSecond: 1000, burst: 1000 },
      },
    });
    let one: TestServer;
    let two: TestServer;
    before(async () => {
      one = await startTestServer({ engine: engine.name, config });
      two = await startTestServer({ engine: engine.name, config, prefix: one.prefix });
    });
    after(async () => {
      await one.close();
      await two.close();
    });

    it('shares what the player spent through the store', async () => {
      const a = await player(one);
      const b = await Client.open(two.url);
      b.token = a.token;
      await b.init();
      const writes = async (c: Client, n: number) => {
        for (let i = 0; i < n; i++) c.emit('update_property', { keyValues: { coins: String(i) } });
        await c.settle();
        return c.take('server_error').filter((e) => e.error === 'rate_limited').length;
      };
      // The timer settles every second, in any order; here the node that spent goes first.
      const share = async (first: TestServer, second: TestServer) => {
        await first.game.shareRates();
        await second.game.shareRates();
      };
      assert.equal(await writes(a, 8), 0);
      await share(one, two);
      // A node that has not served the player yet lets one burst through before it hears...
      assert.equal(await writes(b, 5), 0);
      await share(two, one);
      // ...and then both know that the player is three in debt of its ten.
      assert.equal(await writes(a, 2), 2);
      assert.equal(await writes(b, 2), 2);
      a.close();
      b.close();
    });
  });
}
