import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import net from 'node:net';
import { after, before, describe, it } from 'node:test';
import type { Cluster, Redis } from 'ioredis';
import { dayOf } from '../src/console/events';
import { RedisConsoleStore } from '../src/console/redis-store';
import type { NewExperiment } from '../src/experiments/model';
import { RedisExperimentStore } from '../src/experiments/redis-store';
import { RedisStorage } from '../src/storage/redis';
import { createRedisClient } from '../src/storage/redis-client';
import { DEVICE, ENGINES, REDIS_CLUSTER_URL, REDIS_URL, TestClock, redisOf } from './helpers';

/** What the proxies of one client cut: the next command carrying `pattern`, once. */
class Trigger {
  cuts = 0;
  pattern: Buffer | null = null;
}

/**
 * A loopback TCP proxy in front of one Redis. When its trigger is armed, it passes on the next
 * command that carries the pattern and then cuts the connection instead of passing on Redis's
 * answer: the write has run, and the client never hears so.
 */
class CuttingProxy {
  private readonly sockets = new Set<net.Socket>();

  private constructor(
    private readonly server: net.Server,
    readonly port: number,
    private readonly trigger: Trigger,
  ) {}

  static async start(targetPort: number, trigger: Trigger): Promise<CuttingProxy> {
    const server = net.createServer();
    await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
    const proxy = new CuttingProxy(server, (server.address() as net.AddressInfo).port, trigger);
    server.on('connection', (client) => proxy.pipe(client, targetPort));
    return proxy;
  }

  private pipe(client: net.Socket, targetPort: number) {
    const upstream = net.connect(targetPort, '127.0.0.1');
    let cutNext = false;
    for (const s of [client, upstream]) {
      this.sockets.add(s);
      s.on('error', () => {});
      s.on('close', () => {
        this.sockets.delete(s);
        client.destroy();
        upstream.destroy();
      });
    }
    client.on('data', (chunk) => {
      const t = this.trigger;
      if (t.pattern && chunk.includes(t.pattern)) {
        t.pattern = null;
        cutNext = true;
      }
      upstream.write(chunk);
    });
    upstream.on('data', (chunk) => {
      if (!cutNext) return void client.write(chunk);
      this.trigger.cuts++;
      client.destroy();
      upstream.destroy();
    });
  }

  async close() {
    for (const s of this.sockets) s.destroy();
    await new Promise((resolve) => this.server.close(resolve));
  }
}

function portOf(url: string): number {
  return Number(new URL(url.trim()).port);
}

/** Proxies in front of the engine's Redis (each master of a cluster) and a client through them. */
async function throughProxies(engine: 'redis' | 'cluster') {
  const urls = (engine === 'cluster' ? REDIS_CLUSTER_URL : REDIS_URL).split(',');
  const trigger = new Trigger();
  const proxies = await Promise.all(urls.map((u) => CuttingProxy.start(portOf(u), trigger)));
  const natMap = Object.fromEntries(
    urls.map((u, i) => [`127.0.0.1:${portOf(u)}`, { host: '127.0.0.1', port: proxies[i].port }]),
  );
  const client = createRedisClient({
    url: proxies.map((p) => `redis://127.0.0.1:${p.port}`).join(','),
    cluster: engine === 'cluster',
    natMap,
  });
  await client.connect();
  return { proxies, trigger, client };
}

/** Two log records, refilled too slowly to matter within the test (the clock stands still). */
const TWO_LOGS = { logs: { perSecond: 0.001, burst: 2 } };

interface Ctx {
  storage: RedisStorage;
  store: RedisConsoleStore;
  experiments: RedisExperimentStore;
  /** A client straight to Redis, for looking. */
  look: Redis | Cluster;
  prefix: string;
  userId: string;
  now: number;
}

/**
 * One write of each kind: `pattern` picks its command out of the traffic, `write` makes it, and
 * `check` looks at the store (or the write's answer) for it having been applied exactly once.
 */
const WRITES: {
  kind: string;
  pattern: (c: Ctx) => string;
  /** What stands before the write, run without a cut. */
  setup?: (c: Ctx) => Promise<void>;
  write: (c: Ctx) => Promise<unknown>;
  check: (c: Ctx, answer: any) => Promise<void>;
}[] = [
  {
    kind: 'a +1 to a property',
    pattern: (c) => `props:{${c.userId}}`,
    write: (c) =>
      c.storage.updateProperties(
        c.userId,
        [{ key: 'wins', value: '1', operator: 'incr', order: 'desc' }],
        [],
        64,
      ),
    check: async (c) => {
      const props = await c.storage.getProperties([c.userId], ['wins']);
      assert.equal(props.get(c.userId)?.wins, '2', 'one +1 on top of the first');
    },
  },
  {
    kind: 'a +1 to a board',
    pattern: () => 'board:{42:4:',
    write: (c) =>
      c.storage.updateProperties(
        c.userId,
        [{ key: 'wins', value: '1', operator: 'incr', order: 'desc' }],
        [{ board: { appId: 42, boardId: 4, season: 'w1' }, operator: 'incr', key: -1 }],
        64,
      ),
    check: async (c, answer) => {
      const entry = await c.storage.rankOf({ appId: 42, boardId: 4, season: 'w1' }, c.userId);
      assert.equal(entry?.key, -2, 'the board took one +1 on top of the first');
      // The answer of the write that was cut is the one its first run gave.
      assert.deepEqual([answer.ok, answer.moves[0].oldKey, answer.moves[0].newKey], [true, -1, -2]);
    },
  },
  {
    kind: 'a log record',
    pattern: () => 'cut-log-record',
    write: (c) => c.storage.appendLog(c.userId, 42, { event: 'cut-log-record' }, c.now),
    check: async (c) => {
      const rows = await c.look.xrange(`${c.prefix}log`, '-', '+');
      assert.equal(rows.filter(([, f]) => f.join(' ').includes('cut-log-record')).length, 1);
    },
  },
  {
    kind: 'a new player',
    pattern: () => 'cut-new-player',
    write: (c) =>
      c.storage.createUser(
        { id: 'cut-new-player', appId: 42, createdAt: c.now },
        { ...DEVICE, packageName: 'cut-new-player' },
      ),
    check: async (c) => {
      const users = await c.storage.getUsers(['cut-new-player']);
      assert.equal(users.get('cut-new-player')?.appId, 42);
    },
  },
  {
    kind: 'an allowance',
    pattern: (c) => `quota:{cut:${c.userId}}`,
    write: (c) => c.storage.takeQuota(`cut:${c.userId}`, { logs: 1 }, TWO_LOGS, 0, c.now),
    check: async (c, answer) => {
      assert.equal(answer.ok, true);
      // Taken once: one more fits under the limit of two, and then no more.
      const more = [];
      for (let i = 0; i < 2; i++) {
        more.push(await c.storage.takeQuota(`cut:${c.userId}`, { logs: 1 }, TWO_LOGS, 0, c.now));
      }
      assert.deepEqual(
        more.map((t) => t.ok),
        [true, false],
      );
    },
  },
  {
    kind: 'a console counter (ad shown)',
    pattern: () => 'cut-placement',
    write: (c) =>
      c.store.recordFact(
        c.userId,
        { kind: 'ad', type: 'INTER', state: 'SHOW', placement: 'cut-placement' } as any,
        c.now,
      ),
    check: async (c) => {
      const ads = await c.store.ads(dayOf(c.now), dayOf(c.now));
      assert.deepEqual(
        ads.filter((a) => a.placement === 'cut-placement').map((a) => a.n),
        [1],
      );
    },
  },
  {
    kind: 'a console counter (level start)',
    pattern: (c) => c.userId,
    write: (c) =>
      c.store.recordFact(c.userId, { kind: 'play', level: 7, state: 'PLAY', version: 3 }, c.now),
    check: async (c) => {
      const levels = await c.store.levels(dayOf(c.now), dayOf(c.now));
      assert.deepEqual(
        levels.filter((l) => l.level === 7).map((l) => [l.starts, l.players]),
        [[1, 1]],
      );
    },
  },
  {
    kind: 'a new experiment',
    pattern: () => 'cut-experiment',
    write: (c) => c.experiments.create({ ...EXPERIMENT, name: 'cut-experiment' }),
    check: async (c, answer) => {
      const all = await c.experiments.list();
      assert.deepEqual(
        all.map((e) => [e.id, e.name]),
        [[answer.id, 'cut-experiment']],
      );
    },
  },
  {
    kind: "a count in an experiment's group",
    pattern: () => '"squares"',
    setup: async (c) => {
      const e = await c.experiments.create(EXPERIMENT);
      await c.experiments.start(e.id, c.now);
      await c.experiments.join(e.id, c.userId, 'B', c.now);
    },
    write: (c) => c.experiments.count(c.userId, [{ counters: ['inter'], squares: true }], c.now),
    check: async (c) => {
      const [e] = await c.experiments.running();
      const counts = await c.experiments.counters(e.id);
      assert.deepEqual(
        counts
          .filter((x) => x.counter !== 'players')
          .map((x) => [x.group, x.counter, x.n])
          .sort(),
        [
          ['B', 'inter', 1],
          ['B', 'sq:inter', 1],
        ],
      );
    },
  },
  {
    kind: 'a remote configuration change',
    pattern: () => 'cut-operator',
    write: (c) => c.store.remoteSet({ appVersion: '7' }, 'cut-operator', null, c.now),
    check: async (c) => {
      const history = await c.store.remoteHistory(10);
      assert.deepEqual(
        history.map((h) => h.who),
        ['cut-operator'],
      );
    },
  },
];

const EXPERIMENT: NewExperiment = {
  name: 'cut',
  appId: 42,
  variants: [
    { name: 'A', percent: 50, values: {} },
    { name: 'B', percent: 50, values: {} },
  ],
  metric: { kind: 'interstitials' },
  alpha: 0.05,
  newPlayersOnly: false,
  createdAt: 0,
  who: 'test',
};

for (const engine of ENGINES.filter((e) => e.name !== 'sqlite')) {
  describe(
    `a connection cut after Redis ran a write (${engine.name})`,
    { skip: engine.skip },
    () => {
      let proxies: CuttingProxy[];
      let trigger: Trigger;
      let client: Redis | Cluster;
      let look: Redis | Cluster;
      before(async () => {
        ({ proxies, trigger, client } = await throughProxies(engine.name as 'redis' | 'cluster'));
        look = redisOf(engine.name);
      });
      after(async () => {
        client.disconnect();
        look.disconnect();
        await Promise.all(proxies.map((p) => p.close()));
      });

      for (const w of WRITES) {
        it(`applies ${w.kind} once`, async () => {
          const prefix = `t${crypto.randomBytes(4).toString('hex')}:`;
          const c: Ctx = {
            storage: new RedisStorage(client, prefix),
            store: new RedisConsoleStore(client, prefix),
            experiments: new RedisExperimentStore(client, prefix),
            look,
            prefix,
            userId: crypto.randomBytes(8).toString('hex'),
            now: new TestClock().now(),
          };
          // The two +1 cases start from a first +1 that went through.
          if (w.kind.includes('+1')) await w.write(c);
          await w.setup?.(c);
          const cutsBefore = trigger.cuts;
          trigger.pattern = Buffer.from(w.pattern(c));
          const answer = await w.write(c);
          assert.equal(trigger.cuts, cutsBefore + 1, 'the connection was cut once');
          await w.check(c, answer);
        });
      }
    },
  );
}
