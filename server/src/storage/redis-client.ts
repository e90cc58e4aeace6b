import crypto from 'node:crypto';
import { Cluster, Redis } from 'ioredis';
import type { ClusterOptions, RedisOptions } from 'ioredis';
import { isConnectionLoss } from './types';

/** How long a command may go unanswered before it fails (a stopped Redis answers nothing). */
export const DEFAULT_COMMAND_TIMEOUT_MS = 2000;
/** How long a write cut off by a lost connection is tried again before it fails. */
export const RETRY_WINDOW_MS = 5000;
/**
 * How long Redis remembers that it ran a write. Longer than a write can take to be tried again
 * (its first answer waits at most a command timeout, then the retry window), with room to spare.
 */
export const WRITE_MARK_TTL_MS = 30000;

export interface RedisClientOptions {
  /** One URL; with `cluster`, a comma-separated list of seed nodes. */
  url: string;
  cluster?: boolean;
  commandTimeoutMs?: number;
  /**
   * `pubsub`: the Socket.IO adapter's clients, which publish notifications (a notice sent twice
   * after a blip does no harm) and wait on subscriptions; they keep ioredis's resending and have
   * no command timeout, since the adapter never catches a failed publish.
   */
  role?: 'store' | 'pubsub';
  /** Cluster nodes as they announce themselves ("host:port") to the address to reach them at. */
  natMap?: Record<string, { host: string; port: number }>;
}

/**
 * A client that never sends a command twice on its own. By default ioredis sends again whatever
 * was unanswered when a connection dropped, and a cluster client sends again what a lost node
 * had, but Redis may well have run it: a `+1` became `+2` and one log record two. Here a command
 * cut off by a lost connection fails at once, and the caller tries again only what is safe to
 * run twice (see `retryOnLoss` and `once`).
 */
export function createRedisClient(opts: RedisClientOptions): Redis | Cluster {
  const pubsub = opts.role === 'pubsub';
  const common: RedisOptions = pubsub
    ? { lazyConnect: true, maxRetriesPerRequest: 3 }
    : {
        lazyConnect: true,
        autoResendUnfulfilledCommands: false,
        // 0: what was sent on a connection that closed fails then and there, rather than waiting
        // in the queue that ioredis would otherwise resend.
        maxRetriesPerRequest: 0,
        commandTimeout: opts.commandTimeoutMs ?? DEFAULT_COMMAND_TIMEOUT_MS,
      };
  if (!opts.cluster) {
    return new Redis(opts.url, { ...common, enableAutoPipelining: true });
  }
  const seeds = opts.url.split(',').map((u) => new URL(u.trim()));
  const auth = seeds[0];
  const options: ClusterOptions = {
    lazyConnect: true,
    // A command of a lost node is failed, not sent to the node's successor behind our back.
    retryDelayOnFailover: pubsub ? undefined : 0,
    natMap: opts.natMap,
    redisOptions: {
      ...common,
      username: decodeURIComponent(auth.username) || undefined,
      password: decodeURIComponent(auth.password) || undefined,
    },
  };
  return new Cluster(
    seeds.map((u) => ({ host: u.hostname, port: Number(u.port || 6379) })),
    options,
  );
}

const isTimeout = (err: unknown) => (err as Error)?.message === 'Command timed out';

const pause = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

/**
 * Runs `run` and runs it again while it fails for a lost connection, for up to a few seconds: for
 * reads and for writes that are the same when run twice. A command that timed out is not tried
 * again: Redis is not answering, and the caller should hear so rather than wait longer.
 */
export async function retryOnLoss<T>(client: Redis | Cluster, run: () => Promise<T>): Promise<T> {
  const deadline = Date.now() + RETRY_WINDOW_MS;
  for (let attempt = 0; ; attempt++) {
    try {
      return await run();
    } catch (err) {
      // A master that dies answers no MOVED: unless the cluster is asked again when its commands
      // fail, its slots stay with the dead node for good after its replica has taken over.
      if (
        (isConnectionLoss(err) || isTimeout(err)) &&
        client.isCluster &&
        client.status !== 'end'
      ) {
        (client as Cluster).refreshSlotsCache();
      }
      if (!isConnectionLoss(err) || client.status === 'end' || Date.now() >= deadline) throw err;
      // Meanwhile the client reconnects; a command sent before it is back waits in its queue.
      await pause(Math.min(25 * 2 ** attempt, 500));
    }
  }
}

/** A fresh id for one write, sent with each try of it. */
export function writeId(): string {
  return crypto.randomBytes(8).toString('hex');
}

/**
 * A key in the same cluster slot as `key` for the mark of write `id`. A key with a hash tag keeps
 * it when something is appended; a key without one is hashed whole, so it becomes the tag.
 */
export function markKey(key: string, id: string): string {
  const open = key.indexOf('{');
  const close = open < 0 ? -1 : key.indexOf('}', open + 1);
  return close > open + 1 ? `${key}:w:${id}` : `{${key}}:w:${id}`;
}

/**
 * Makes a script safe to run twice: KEYS[1] is the write's mark and ARGV[1] how long it lasts,
 * both taken off before the body sees KEYS and ARGV. The first run stores the body's answer under
 * the mark; a second run with the same mark changes nothing and gives the same answer.
 */
export function once(body: string): string {
  return `
local mark, markTtl = KEYS[1], ARGV[1]
local seen = redis.call('GET', mark)
if seen then
  -- Written again so that a WAIT after this run covers the first run too: a replica that has
  -- this write has every write before it.
  redis.call('SET', mark, seen, 'PX', markTtl)
  return cjson.decode(seen)
end
local KEYS = {unpack(KEYS, 2)}
local ARGV = {unpack(ARGV, 2)}
local function body()
${body}
end
local res = body()
redis.call('SET', mark, cjson.encode(res), 'PX', markTtl)
return res
`;
}
