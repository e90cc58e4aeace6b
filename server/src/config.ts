import fs from 'node:fs';
import path from 'node:path';
import { z } from 'zod';
import { proxyList } from './address';
import { DEFAULT_COMMAND_TIMEOUT_MS } from './storage/redis-client';

/** The server's root folder: dist/src/config.js sits two levels below it. */
export const SERVER_ROOT = path.resolve(__dirname, '..', '..');

const propertyName = z
  .string()
  .min(1)
  .max(32)
  .regex(/^[A-Za-z0-9_.-]+$/, 'letters, digits, "_", "." and "-" only');

const resetSchema = z.union([
  z.enum(['daily', 'weekly', 'monthly']),
  // A fixed period in seconds, counted from the Unix epoch; handy for short events.
  z
    .object({
      everySeconds: z
        .number()
        .int()
        .min(60)
        .max(366 * 86400),
    })
    .strict(),
]);

const boardSchema = z
  .object({
    id: z.number().int().min(0).max(2147483647),
    property: propertyName,
    order: z.enum(['desc', 'asc']),
    operator: z.enum(['best', 'set', 'incr']),
    reset: resetSchema.optional(),
  })
  .strict();

const rateSchema = z
  .object({
    perSecond: z.number().positive(),
    burst: z.number().int().positive(),
  })
  .strict();

const int32 = z.number().int().min(-2147483648).max(2147483647);

/** Allowances once counted per UTC day, now refilling at the same average. */
const LEGACY_DAILY: Record<string, string> = {
  newPlayersPerAddressPerDay: 'newPlayersPerAddress',
  logsPerPlayerPerDay: 'logsPerPlayer',
  logBytesPerPlayerPerDay: 'logBytesPerPlayer',
  logsPerAddressPerDay: 'logsPerAddress',
  logBytesPerAddressPerDay: 'logBytesPerAddress',
};

/**
 * Configurations written for daily counters keep working: N a day becomes a bucket of N
 * refilled at N a day. A setting given both ways is refused rather than guessed at.
 */
function legacyAbuseLimits(raw: unknown): unknown {
  if (raw === null || typeof raw !== 'object' || Array.isArray(raw)) return raw;
  const out: Record<string, unknown> = { ...raw };
  for (const [old, now] of Object.entries(LEGACY_DAILY)) {
    if (!Object.hasOwn(out, old)) continue;
    const n = out[old];
    if (Object.hasOwn(out, now) || typeof n !== 'number' || !Number.isInteger(n) || n < 1) continue;
    out[now] = { burst: n, perSecond: n / 86400 };
    delete out[old];
  }
  return out;
}

const configSchema = z
  .object({
    leaderboards: z.array(boardSchema).max(256),
    publicProperties: z.array(propertyName).max(256).default([]),
    tokenTtlDays: z.number().positive().max(3650).default(180),
    /** Overtaken players told about one score change, nearest first. */
    notifyLimit: z.number().int().min(0).max(1000).default(20),
    limits: z
      .object({
        maxPayloadBytes: z.number().int().min(1024).max(1048576).default(65536),
        maxPropertiesPerUser: z.number().int().min(1).max(1024).default(64),
        maxKeysPerUpdate: z.number().int().min(1).max(256).default(32),
        maxValueLength: z.number().int().min(1).max(4096).default(256),
        maxRequestedProperties: z.number().int().min(0).max(256).default(32),
        maxLogKeys: z.number().int().min(1).max(256).default(32),
        maxLogValueLength: z.number().int().min(1).max(4096).default(512),
        maxActions: z.number().int().min(0).max(100000).default(1000),
        maxPageSize: z.number().int().min(1).max(1000).default(100),
        maxQueuedEvents: z.number().int().min(1).max(10000).default(64),
        /** How long a record's announced binary attachments may take before the socket is dropped. */
        attachmentTimeoutMs: z.number().int().min(50).max(60000).default(5000),
        /**
         * Event-loop lateness past which records other than "init_session" are answered `busy`
         * until the loop catches up; 0 (the default) never sheds.
         */
        shedAboveLagMs: z.number().int().min(0).max(10000).default(0),
        /** A connection that has not started a game session by then is closed. */
        sessionStartTimeoutMs: z.number().int().min(100).max(600000).default(10000),
        /**
         * Open connections from one remote address (0: no cap). Generous: a mobile carrier puts
         * many players behind one address. Not applied to proxies (`trustedProxies`, or every
         * peer with `trustForwardedFor` alone), whose connections are their clients'.
         */
        connectionsPerAddress: z.number().int().min(0).default(1000),
        /** Descriptors kept free of connections, for files, store reconnects and requests. */
        reservedDescriptors: z.number().int().min(16).max(100000).default(128),
      })
      .strict()
      .prefault({}),
    /** Per player, across all of a player's sockets on a node, except "init_session" per socket. */
    rateLimits: z
      .object({
        session: rateSchema.default({ perSecond: 0.5, burst: 5 }),
        write: rateSchema.default({ perSecond: 10, burst: 40 }),
        query: rateSchema.default({ perSecond: 10, burst: 40 }),
        /**
         * Notices to overtaken players ("rank_notify" and its "update_rank") a node sends, all
         * players together; past it they are left out (the mover's own are always sent).
         */
        rankNotices: rateSchema.default({ perSecond: 2000, burst: 4000 }),
        /** Dropped events after which the socket is disconnected. */
        disconnectAfterDrops: z.number().int().min(1).default(200),
      })
      .strict()
      .prefault({}),
    /**
     * Allowances per remote address and per player, token buckets that refill over minutes, shared
     * by every node on Redis. Addresses are generous because a mobile carrier puts many players
     * behind one; a player's own allowance is small beside its address's, and a player who spent
     * much of theirs may only draw the address's down as far as they spent their own, so one
     * heavy spender behind an address cannot take it all from the others.
     */
    abuseLimits: z
      .preprocess(
        legacyAbuseLimits,
        z
          .object({
            newPlayersPerAddress: rateSchema.default({ perSecond: 0.1, burst: 200 }),
            logsPerPlayer: rateSchema.default({ perSecond: 0.2, burst: 100 }),
            logBytesPerPlayer: rateSchema.default({ perSecond: 200, burst: 32768 }),
            logsPerAddress: rateSchema.default({ perSecond: 20, burst: 100000 }),
            logBytesPerAddress: rateSchema.default({ perSecond: 8192, burst: 64 * 1048576 }),
            /**
             * Take the address from X-Forwarded-For: only behind a proxy that sets it. Without
             * `trustedProxies`, from any peer (its first entry).
             */
            trustForwardedFor: z.boolean().default(false),
            /**
             * Proxies whose X-Forwarded-For is read (addresses or CIDR ranges); the player's
             * address is then the last entry that is not one of them. Setting it turns
             * X-Forwarded-For on, from these peers only.
             */
            trustedProxies: z
              .array(z.string().min(1).max(64))
              .max(256)
              .default([])
              .superRefine((entries, ctx) => {
                try {
                  proxyList(entries);
                } catch (err) {
                  ctx.addIssue({ code: 'custom', message: (err as Error).message });
                }
              }),
          })
          .strict(),
      )
      .prefault({}),
    /** App ids the server accepts in "init_session"; absent means 1 and above. */
    appIds: z.array(int32).max(1024).optional(),
  })
  .strict()
  .superRefine((cfg, ctx) => {
    const ids = new Set<number>();
    const byProperty = new Map<string, { order: string; operator: string }>();
    cfg.leaderboards.forEach((b, i) => {
      if (ids.has(b.id)) {
        ctx.addIssue({ code: 'custom', path: ['leaderboards', i, 'id'], message: 'duplicate id' });
      }
      ids.add(b.id);
      // The profile keeps one value per property, so every board fed by a property must
      // agree on how a new value combines with the old one.
      const seen = byProperty.get(b.property);
      if (seen && (seen.order !== b.order || seen.operator !== b.operator)) {
        ctx.addIssue({
          code: 'custom',
          path: ['leaderboards', i],
          message: `boards on property "${b.property}" must share order and operator`,
        });
      }
      byProperty.set(b.property, b);
    });
  });

export type BoardConfig = z.infer<typeof boardSchema>;
export type ResetSchedule = z.infer<typeof resetSchema>;
export type GameConfig = z.infer<typeof configSchema>;
export type RateConfig = z.infer<typeof rateSchema>;

/** The limits in force, defaults filled in, for whoever shows them (the studio console). */
export function effectiveLimits(cfg: GameConfig) {
  return structuredClone({
    limits: cfg.limits,
    rateLimits: cfg.rateLimits,
    abuseLimits: cfg.abuseLimits,
    tokenTtlDays: cfg.tokenTtlDays,
    notifyLimit: cfg.notifyLimit,
  });
}

/** Whether "init_session" may name this app: a listed one, or without a list a positive id. */
export function appServed(cfg: GameConfig, appId: number): boolean {
  return cfg.appIds ? cfg.appIds.includes(appId) : appId >= 1 && appId <= 2147483647;
}

export function parseGameConfig(raw: unknown): GameConfig {
  return configSchema.parse(raw);
}

export function loadGameConfig(file: string): GameConfig {
  const text = fs.readFileSync(file, 'utf8');
  try {
    return parseGameConfig(JSON.parse(text));
  } catch (err) {
    throw new Error(`invalid server config ${file}: ${(err as Error).message}`);
  }
}

export interface EnvSettings {
  port: number;
  host: string;
  dataDir: string;
  redisUrl?: string;
  redisCluster: boolean;
  redisPrefix: string;
  /** How long a Redis command may go unanswered; unset: the client's default. */
  redisCommandTimeoutMs?: number;
  /** Replicas that must hold a game write before it is answered (Redis's WAIT); 0: none. */
  redisWaitReplicas: number;
  /** How long a write waits for them before it is answered `busy`. */
  redisWaitTimeoutMs: number;
  tlsCert?: string;
  tlsKey?: string;
  configFile: string;
  remoteConfigFile: string;
  portFile?: string;
  /** Server processes on this machine; above 1 needs Redis. */
  workers: number;
  /** Extra accepting descriptors of the listening socket; unset: the server's default. */
  acceptHandles?: number;
}

function parsePort(text: string | undefined): number {
  if (text === undefined || text === '') return 8888;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 65535) throw new Error(`invalid PORT "${text}"`);
  return n;
}

function parseWorkers(text: string | undefined): number {
  if (text === undefined || text === '') return 1;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 1 || n > 256) throw new Error(`invalid WORKERS "${text}"`);
  return n;
}

function parseAcceptHandles(text: string | undefined): number | undefined {
  if (text === undefined || text === '') return undefined;
  const n = Number(text);
  if (!Number.isInteger(n) || n < 0 || n > 256) throw new Error(`invalid ACCEPT_HANDLES "${text}"`);
  return n;
}

function parseWait(env: NodeJS.ProcessEnv) {
  const replicasText = env.REDIS_WAIT_REPLICAS ?? '';
  const replicas = replicasText === '' ? 0 : Number(replicasText);
  if (!Number.isInteger(replicas) || replicas < 0 || replicas > 16) {
    throw new Error(`invalid REDIS_WAIT_REPLICAS "${replicasText}" (0 to 16)`);
  }
  const timeoutText = env.REDIS_WAIT_TIMEOUT_MS ?? '';
  const timeoutMs = timeoutText === '' ? DEFAULT_WAIT_TIMEOUT_MS : Number(timeoutText);
  // The wait is one command: it must end before the command's own timeout gives up on it.
  const commandMs = parseCommandTimeout(env.REDIS_COMMAND_TIMEOUT_MS) ?? DEFAULT_COMMAND_TIMEOUT_MS;
  if (!Number.isInteger(timeoutMs) || timeoutMs < 1 || timeoutMs >= commandMs) {
    throw new Error(
      `invalid REDIS_WAIT_TIMEOUT_MS "${timeoutText}" (1 to below the command timeout, ${commandMs})`,
    );
  }
  return { redisWaitReplicas: replicas, redisWaitTimeoutMs: timeoutMs };
}

/** How long a write waits for its replicas unless told. */
const DEFAULT_WAIT_TIMEOUT_MS = 1000;

function parseCommandTimeout(text: string | undefined): number | undefined {
  if (text === undefined || text === '') return undefined;
  const n = Number(text);
  // Capped so that a write tried again always finds the mark of its first run (30 s).
  if (!Number.isInteger(n) || n < 50 || n > 10000) {
    throw new Error(`invalid REDIS_COMMAND_TIMEOUT_MS "${text}" (50 to 10000)`);
  }
  return n;
}

export function readEnv(env: NodeJS.ProcessEnv = process.env): EnvSettings {
  const tlsCert = env.TLS_CERT || undefined;
  const tlsKey = env.TLS_KEY || undefined;
  if (Boolean(tlsCert) !== Boolean(tlsKey)) {
    throw new Error('TLS_CERT and TLS_KEY must be set together');
  }
  return {
    port: parsePort(env.PORT),
    host: env.HOST || '127.0.0.1',
    dataDir: path.resolve(env.DATA_DIR || path.join(SERVER_ROOT, 'data')),
    redisUrl: env.REDIS_URL || undefined,
    redisCluster: ['1', 'true', 'yes'].includes((env.REDIS_CLUSTER ?? '').toLowerCase()),
    redisPrefix: env.REDIS_PREFIX || 'th:',
    redisCommandTimeoutMs: parseCommandTimeout(env.REDIS_COMMAND_TIMEOUT_MS),
    ...parseWait(env),
    tlsCert,
    tlsKey,
    configFile: path.resolve(env.SERVER_CONFIG || path.join(SERVER_ROOT, 'config', 'server.json')),
    remoteConfigFile: path.resolve(
      env.REMOTE_CONFIG || path.join(SERVER_ROOT, 'config', 'remote-config.json'),
    ),
    portFile: env.PORT_FILE || undefined,
    workers: parseWorkers(env.WORKERS),
    acceptHandles: parseAcceptHandles(env.ACCEPT_HANDLES),
  };
}
