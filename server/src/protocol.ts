import { z } from 'zod';
import type { GameConfig } from './config';

/** Event names as the client sends and expects them. */
export const Events = {
  INIT_SESSION: 'init_session',
  LOG: 'log',
  GAME_SESSION: 'game_session',
  UPDATE_PROPERTY: 'update_property',
  LEADER_BOARD: 'leader_board',
  MY_RANK: 'my_rank',
  FETCH_RANK: 'fetch_rank',
  RANK_NOTIFY: 'rank_notify',
  UPDATE_RANK: 'update_rank',
  RANGE_BOARD: 'range_board',
  USER_INFO: 'user_info',
  /** Ours: tells a client why one of its records was dropped. Clients that do not bind it lose nothing. */
  SERVER_ERROR: 'server_error',
} as const;

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

export const ACCESS_TOKEN_PATTERN = /^[A-Za-z0-9_-]{43}$/;
const KEY_PATTERN = /^[A-Za-z0-9_.-]+$/;

/**
 * The client writes every field, with null for an absent string, array or map; a missing key is
 * read the same way so that older or hand-written clients are not rejected for it.
 */
function nullable<T extends z.ZodType>(t: T) {
  return t
    .nullable()
    .optional()
    .transform((v) => (v === undefined ? null : v));
}

const int32 = z.number().int().min(INT32_MIN).max(INT32_MAX);
const int32Default = int32.optional().transform((v) => v ?? 0);
const finite = z.number().refine(Number.isFinite, 'must be finite');

/** Keys are plain identifiers, and never one with a meaning of its own to a JavaScript object. */
function keyString(max: number) {
  return z
    .string()
    .min(1)
    .max(max)
    .regex(KEY_PATTERN, 'letters, digits, "_", "." and "-" only')
    .refine((k) => k !== '__proto__' && k !== 'constructor' && k !== 'prototype', 'reserved key');
}

function boundedMap(maxKeys: number, maxKey: number, maxValue: number) {
  return z
    .record(keyString(maxKey), z.string().max(maxValue))
    .refine((m) => Object.keys(m).length <= maxKeys, `at most ${maxKeys} keys`);
}

const userId = z.string().min(1).max(64).regex(KEY_PATTERN);

export function makeSchemas(cfg: GameConfig) {
  const L = cfg.limits;
  const propertyList = nullable(z.array(keyString(32)).max(L.maxRequestedProperties));
  return {
    [Events.INIT_SESSION]: z.object({
      accessToken: nullable(z.string().max(256)),
      platform: int32Default,
      version: int32Default,
      timeZone: nullable(z.string().max(64)),
      advertId: nullable(z.string().max(128)),
      remoteConfigId: int32Default,
      launchCount: int32Default,
      packageName: nullable(z.string().max(256)),
      appId: int32,
      properties: propertyList,
    }),
    [Events.LOG]: boundedMap(L.maxLogKeys, 64, L.maxLogValueLength),
    [Events.GAME_SESSION]: z.object({
      sessionTime: finite.min(0).max(1e9),
      launchCount: int32Default,
      sessionId: nullable(z.string().min(1).max(64).regex(KEY_PATTERN)),
      actions: nullable(z.array(int32).max(L.maxActions)),
    }),
    [Events.UPDATE_PROPERTY]: z.object({
      keyValues: nullable(boundedMap(L.maxKeysPerUpdate, 32, L.maxValueLength)),
      properties: propertyList,
    }),
    [Events.LEADER_BOARD]: z.object({
      leaderBoardId: int32,
      from: int32.min(1),
      to: int32.min(1),
      properties: propertyList,
    }),
    [Events.MY_RANK]: z.object({
      leaderBoardId: int32,
      above: int32.min(0),
      below: int32.min(0),
      properties: propertyList,
    }),
    [Events.FETCH_RANK]: z.object({
      leaderBoardId: int32,
      userId: nullable(userId),
    }),
    [Events.RANGE_BOARD]: z.object({
      leaderBoardId: int32,
      startScore: finite,
      startScoreInclusive: z.boolean(),
      endScore: finite,
      endScoreInclusive: z.boolean(),
      offset: int32.min(0),
      count: int32.min(0),
      properties: propertyList,
    }),
    [Events.USER_INFO]: z.object({
      userId: nullable(userId),
      properties: propertyList,
    }),
  };
}

export type Schemas = ReturnType<typeof makeSchemas>;
export type ClientEvent = keyof Schemas;
export type Incoming<E extends ClientEvent> = z.output<Schemas[E]>;

/** A short reason for the log: where the record went wrong, never what it contained. */
export function describeIssues(err: z.ZodError): string {
  return err.issues
    .slice(0, 5)
    .map((i) => `${i.path.length ? i.path.join('.') : '(record)'}: ${i.message}`)
    .join('; ');
}

// Outgoing records. Keys are written in this order on purpose.

const whole = z.number().int();

const userInfoSchema = z.object({
  id: z.string(),
  rank: whole,
  country: z.string().nullable(),
  properties: z.record(z.string(), z.string()).nullable(),
});

export type UserInfo = z.infer<typeof userInfoSchema>;

export function userInfo(
  id: string,
  rank: number,
  country: string | null,
  properties: Record<string, string> | null,
): UserInfo {
  return { id, rank, country, properties };
}

const page = { userInfos: z.array(userInfoSchema), leaderBoardId: int32 };

/**
 * What the server sends, by event. Every emit is typed by it, and the clients' records are
 * checked against it (test/protocol-contract.ts).
 */
export const replySchemas = {
  [Events.INIT_SESSION]: z.object({ accessToken: z.string(), userInfo: userInfoSchema }),
  [Events.GAME_SESSION]: z.object({ id: z.string() }),
  [Events.LEADER_BOARD]: z.object(page),
  [Events.MY_RANK]: z.object(page),
  [Events.RANGE_BOARD]: z.object({ ...page, offset: int32, count: int32 }),
  [Events.RANK_NOTIFY]: z.object({
    rankBelowFrom: whole,
    rankBelowTo: whole,
    below: userInfoSchema,
    above: userInfoSchema,
    rankAboveFrom: whole,
    rankAboveTo: whole,
    leaderBoardId: int32,
  }),
  [Events.UPDATE_RANK]: z.object({
    id: z.string(),
    rank: whole,
    total: whole,
    leaderBoardId: int32,
  }),
  [Events.USER_INFO]: z.object({ userInfo: userInfoSchema.nullable(), userId: z.string() }),
  [Events.SERVER_ERROR]: z.object({ event: z.string(), error: z.string(), message: z.string() }),
};

export type ServerEvent = keyof typeof replySchemas;
export type Outgoing<E extends ServerEvent> = z.infer<(typeof replySchemas)[E]>;

export const out = {
  initSession: (accessToken: string, user: UserInfo): Outgoing<'init_session'> => ({
    accessToken,
    userInfo: user,
  }),
  gameSession: (id: string): Outgoing<'game_session'> => ({ id }),
  leaderBoard: (userInfos: UserInfo[], leaderBoardId: number): Outgoing<'leader_board'> => ({
    userInfos,
    leaderBoardId,
  }),
  myRank: (userInfos: UserInfo[], leaderBoardId: number): Outgoing<'my_rank'> => ({
    userInfos,
    leaderBoardId,
  }),
  rangeBoard: (
    userInfos: UserInfo[],
    leaderBoardId: number,
    offset: number,
    count: number,
  ): Outgoing<'range_board'> => ({ userInfos, leaderBoardId, offset, count }),
  rankNotify: (
    rankBelowFrom: number,
    rankBelowTo: number,
    below: UserInfo,
    above: UserInfo,
    rankAboveFrom: number,
    rankAboveTo: number,
    leaderBoardId: number,
  ): Outgoing<'rank_notify'> => ({
    rankBelowFrom,
    rankBelowTo,
    below,
    above,
    rankAboveFrom,
    rankAboveTo,
    leaderBoardId,
  }),
  updateRank: (
    id: string,
    rank: number,
    total: number,
    leaderBoardId: number,
  ): Outgoing<'update_rank'> => ({ id, rank, total, leaderBoardId }),
  userInfo: (user: UserInfo | null, userId: string): Outgoing<'user_info'> => ({
    userInfo: user,
    userId,
  }),
  serverError: (event: string, error: string, message: string): Outgoing<'server_error'> => ({
    event,
    error,
    message,
  }),
};
