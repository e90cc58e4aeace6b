import fs from 'node:fs';
import path from 'node:path';
import { z } from 'zod';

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
      })
      .strict()
      .prefault({}),
    rateLimits: z
      .object({
        session: rateSchema.default({ perSecond: 0.5, burst: 5 }),
        write: rateSchema.default({ perSecond: 10, burst: 40 }),
        query: rateSchema.default({ perSecond: 10, burst: 40 }),
        /** Dropped events after which the socket is disconnected. */
        disconnectAfterDrops: z.number().int().min(1).default(200),
      })
      .strict()
      .prefault({}),
    /**
     * Allowances per remote address and per player per UTC day, shared by every node on Redis.
     * Addresses are generous because a mobile carrier puts many players behind one.
     */
    abuseLimits: z
      .object({
        newPlayersPerAddressPerDay: z.number().int().min(1).default(200),
        logsPerPlayerPerDay: z.number().int().min(1).default(5000),
        logBytesPerPlayerPerDay: z
          .number()
          .int()
          .min(1024)
          .default(2 * 1048576),
        logsPerAddressPerDay: z.number().int().min(1).default(100000),
        logBytesPerAddressPerDay: z
          .number()
          .int()
          .min(1024)
          .default(64 * 1048576),
        /** Take the address from X-Forwarded-For (first entry): only behind a proxy that sets it. */
        trustForwardedFor: z.boolean().default(false),
      })
      .strict()
      .prefault({}),
    /** App ids the server accepts in "init_session"; absent means any. */
    appIds: z.array(z.number().int()).optional(),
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
