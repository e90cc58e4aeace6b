import type { Redis } from 'ioredis';
import {
  BoardEntry,
  BoardKey,
  BoardMove,
  DeviceInfo,
  GameSessionData,
  NewUser,
  PropertyWrite,
  ScoreWrite,
  Storage,
  TokenRecord,
  UpdateResult,
  UserRecord,
} from './types';

const LOG_MAX_ENTRIES = 1000000;
const SESSION_TTL_MS = 90 * 86400000;

/**
 * Properties and the scores they feed change in one script, so a node never sees half an update
 * and two nodes writing for the same player cannot interleave. The property rules mirror
 * `combineProperty`; the board rules are the sorted set's own (ZADD LT keeps the lower sort key,
 * which is the better score on either kind of board).
 */
const UPDATE_SCRIPT = `
local user = ARGV[1]
local maxProps = tonumber(ARGV[2])
local n = tonumber(ARGV[3])
local pk = KEYS[1]
local olds = {}
local added = 0
for i = 0, n - 1 do
  local old = redis.call('HGET', pk, ARGV[4 + i * 4])
  olds[i] = old
  if not old then added = added + 1 end
end
if redis.call('HLEN', pk) + added > maxProps then return {0} end

local function num(s)
  if not s or string.find(s, '^%s*$') then return nil end
  local v = tonumber(s)
  if v == nil or v ~= v or v == math.huge or v == -math.huge then return nil end
  return v
end

for i = 0, n - 1 do
  local key, value, op, order = ARGV[4 + i * 4], ARGV[5 + i * 4], ARGV[6 + i * 4], ARGV[7 + i * 4]
  local old = olds[i]
  local prev = num(old)
  if op == 'incr' then
    local base = 0
    if prev and prev == math.floor(prev) and math.abs(prev) <= 9007199254740991 then base = prev end
    value = string.format('%d', base + tonumber(value))
  elseif op == 'best' and prev then
    local v = tonumber(value)
    if not ((order == 'desc' and v > prev) or (order == 'asc' and v < prev)) then value = old end
  end
  redis.call('HSET', pk, key, value)
end

local res = {1}
local at = 4 + n * 4
for j = 2, #KEYS do
  local bk = KEYS[j]
  local op, k, ttl = ARGV[at], ARGV[at + 1], ARGV[at + 2]
  at = at + 3
  local oldKey = redis.call('ZSCORE', bk, user)
  local oldRank = 0
  if oldKey then oldRank = redis.call('ZRANK', bk, user) + 1 end
  if op == 'set' then
    redis.call('ZADD', bk, k, user)
  elseif op == 'incr' then
    redis.call('ZINCRBY', bk, k, user)
  else
    redis.call('ZADD', bk, 'LT', k, user)
  end
  if ttl ~= '' and redis.call('PTTL', bk) < 0 then redis.call('PEXPIRE', bk, ttl) end
  table.insert(res, oldRank)
  table.insert(res, oldKey or '')
  table.insert(res, redis.call('ZSCORE', bk, user))
  table.insert(res, redis.call('ZRANK', bk, user) + 1)
  table.insert(res, redis.call('ZCARD', bk))
end
return res
`;

/** A page by sort key and the rank of its first entry, read at one instant. */
const RANGE_SCRIPT = `
local r = redis.call('ZRANGE', KEYS[1], ARGV[1], ARGV[2], 'BYSCORE', 'LIMIT', ARGV[3], ARGV[4], 'WITHSCORES')
if #r == 0 then return {0, r} end
return {redis.call('ZRANK', KEYS[1], r[1]) + 1, r}
`;

/** Rank and sort key in one round trip (ZRANK ... WITHSCORE needs a newer Redis than we ask for). */
const RANK_SCRIPT = `
local k = redis.call('ZSCORE', KEYS[1], ARGV[1])
if not k then return nil end
return {redis.call('ZRANK', KEYS[1], ARGV[1]) + 1, k}
`;

const SESSION_SCRIPT = `
if ARGV[1] ~= '' and redis.call('HGET', KEYS[1], 'user') == ARGV[2] then
  redis.call('HSET', KEYS[1], 'time', ARGV[3], 'launch', ARGV[4], 'actions', ARGV[5], 'updated', ARGV[6])
  redis.call('PEXPIRE', KEYS[1], ARGV[7])
  return ARGV[1]
end
redis.call('HSET', KEYS[2], 'user', ARGV[2], 'time', ARGV[3], 'launch', ARGV[4], 'actions', ARGV[5],
  'created', ARGV[6], 'updated', ARGV[6])
redis.call('PEXPIRE', KEYS[2], ARGV[7])
return ARGV[8]
`;

interface Scripted {
  thUpdate(numKeys: number, ...args: (string | number)[]): Promise<(number | string)[]>;
  thRange(key: string, ...args: (string | number)[]): Promise<[number, string[]]>;
  thRank(key: string, userId: string): Promise<[number, string] | null>;
  thSession(k1: string, k2: string, ...args: (string | number)[]): Promise<string>;
}

function entries(flat: string[], firstRank: number): BoardEntry[] {
  const out: BoardEntry[] = [];
  for (let i = 0; i < flat.length; i += 2) {
    out.push({ userId: flat[i], key: Number(flat[i + 1]), rank: firstRank + i / 2 });
  }
  return out;
}

/** The production engine: several server nodes share one Redis. The client is owned by the caller. */
export class RedisStorage implements Storage {
  readonly kind = 'redis' as const;
  private readonly r: Redis & Scripted;

  constructor(
    client: Redis,
    private readonly prefix: string,
  ) {
    client.defineCommand('thUpdate', { lua: UPDATE_SCRIPT });
    client.defineCommand('thRange', { lua: RANGE_SCRIPT, numberOfKeys: 1 });
    client.defineCommand('thRank', { lua: RANK_SCRIPT, numberOfKeys: 1 });
    client.defineCommand('thSession', { lua: SESSION_SCRIPT, numberOfKeys: 2 });
    this.r = client as Redis & Scripted;
  }

  private userKey(id: string) {
    return `${this.prefix}user:${id}`;
  }
  private propsKey(id: string) {
    return `${this.prefix}props:${id}`;
  }
  private tokenKey(hash: string) {
    return `${this.prefix}tok:${hash}`;
  }
  private boardKey(b: BoardKey) {
    return `${this.prefix}board:${b.appId}:${b.boardId}:${b.season}`;
  }

  private deviceFields(d: DeviceInfo): Record<string, string | number> {
    return {
      platform: d.platform,
      version: d.version,
      tz: d.timeZone ?? '',
      advert: d.advertId ?? '',
      pkg: d.packageName ?? '',
      launch: d.launchCount,
      rcid: d.remoteConfigId,
    };
  }

  async createUser(user: NewUser, device: DeviceInfo): Promise<void> {
    const created = await this.r.hsetnx(this.userKey(user.id), 'app', user.appId);
    if (created !== 1) throw new Error('user id collision');
    await this.r.hset(this.userKey(user.id), {
      created: user.createdAt,
      seen: user.createdAt,
      ...this.deviceFields(device),
    });
  }

  async touchUser(userId: string, device: DeviceInfo, now: number): Promise<void> {
    await this.r.hset(this.userKey(userId), { seen: now, ...this.deviceFields(device) });
  }

  async getUsers(ids: string[]): Promise<Map<string, UserRecord>> {
    const p = this.r.pipeline();
    for (const id of ids) p.hget(this.userKey(id), 'app');
    const res = (await p.exec()) ?? [];
    const out = new Map<string, UserRecord>();
    ids.forEach((id, i) => {
      const [err, app] = res[i];
      if (err) throw err;
      if (app !== null) out.set(id, { id, appId: Number(app) });
    });
    return out;
  }

  async saveToken(hash: string, rec: TokenRecord, now: number): Promise<void> {
    const key = this.tokenKey(hash);
    await this.r
      .multi()
      .hset(key, { user: rec.userId, app: rec.appId, exp: rec.expiresAt })
      .pexpire(key, Math.max(1, rec.expiresAt - now))
      .exec();
  }

  async lookupToken(hash: string, now: number): Promise<TokenRecord | null> {
    const h = await this.r.hgetall(this.tokenKey(hash));
    if (!h.user) return null;
    const expiresAt = Number(h.exp);
    if (!(expiresAt > now)) return null;
    return { userId: h.user, appId: Number(h.app), expiresAt };
  }

  async getProperties(
    ids: string[],
    keys: string[] | null,
  ): Promise<Map<string, Record<string, string>>> {
    const out = new Map<string, Record<string, string>>();
    if (keys !== null && keys.length === 0) {
      for (const id of ids) out.set(id, {});
      return out;
    }
    const p = this.r.pipeline();
    for (const id of ids) {
      if (keys === null) p.hgetall(this.propsKey(id));
      else p.hmget(this.propsKey(id), ...keys);
    }
    const res = (await p.exec()) ?? [];
    ids.forEach((id, i) => {
      const [err, val] = res[i];
      if (err) throw err;
      if (keys === null) {
        out.set(id, { ...(val as Record<string, string>) });
      } else {
        const props: Record<string, string> = {};
        (val as (string | null)[]).forEach((v, j) => {
          if (v !== null) props[keys[j]] = v;
        });
        out.set(id, props);
      }
    });
    return out;
  }

  async updateProperties(
    userId: string,
    props: PropertyWrite[],
    scores: ScoreWrite[],
    maxProperties: number,
  ): Promise<UpdateResult> {
    const keys = [this.propsKey(userId), ...scores.map((s) => this.boardKey(s.board))];
    const args: (string | number)[] = [userId, maxProperties, props.length];
    for (const p of props) args.push(p.key, p.value, p.operator ?? '', p.order ?? '');
    for (const s of scores)
      args.push(s.operator, String(s.key), s.ttlMs === undefined ? '' : Math.ceil(s.ttlMs));
    const res = await this.r.thUpdate(keys.length, ...keys, ...args);
    if (Number(res[0]) !== 1) return { ok: false, reason: 'too_many_properties' };
    const moves: BoardMove[] = scores.map((s, i) => {
      const at = 1 + i * 5;
      return {
        board: s.board,
        oldRank: Number(res[at]),
        oldKey: res[at + 1] === '' ? null : Number(res[at + 1]),
        newKey: Number(res[at + 2]),
        newRank: Number(res[at + 3]),
        total: Number(res[at + 4]),
      };
    });
    return { ok: true, moves };
  }

  async rankOf(board: BoardKey, userId: string): Promise<BoardEntry | null> {
    const res = await this.r.thRank(this.boardKey(board), userId);
    if (res === null) return null;
    return { userId, key: Number(res[1]), rank: Number(res[0]) };
  }

  async count(board: BoardKey): Promise<number> {
    return this.r.zcard(this.boardKey(board));
  }

  async rangeByRank(board: BoardKey, from: number, to: number): Promise<BoardEntry[]> {
    if (to < from) return [];
    const flat = await this.r.zrange(this.boardKey(board), from - 1, to - 1, 'WITHSCORES');
    return entries(flat, from);
  }

  async rangeByKey(
    board: BoardKey,
    min: number,
    minInclusive: boolean,
    max: number,
    maxInclusive: boolean,
    offset: number,
    count: number,
  ): Promise<BoardEntry[]> {
    const lo = `${minInclusive ? '' : '('}${min}`;
    const hi = `${maxInclusive ? '' : '('}${max}`;
    const [first, flat] = await this.r.thRange(this.boardKey(board), lo, hi, offset, count);
    return entries(flat, Number(first));
  }

  async saveGameSession(
    userId: string,
    sessionId: string | null,
    newId: string,
    data: GameSessionData,
    now: number,
  ): Promise<string> {
    const gs = (id: string) => `${this.prefix}gs:${id}`;
    return this.r.thSession(
      gs(sessionId ?? newId),
      gs(newId),
      sessionId ?? '',
      userId,
      data.sessionTime,
      data.launchCount,
      JSON.stringify(data.actions),
      now,
      SESSION_TTL_MS,
      newId,
    );
  }

  async appendLog(
    userId: string,
    appId: number,
    fields: Record<string, string>,
    now: number,
  ): Promise<void> {
    await this.r.xadd(
      `${this.prefix}log`,
      'MAXLEN',
      '~',
      LOG_MAX_ENTRIES,
      '*',
      'user',
      userId,
      'app',
      appId,
      'at',
      now,
      'fields',
      JSON.stringify(fields),
    );
  }

  async purge(): Promise<void> {
    // Seasons, tokens and game sessions carry their own expiry here.
  }

  async ping(): Promise<void> {
    await this.r.ping();
  }

  async close(): Promise<void> {}
}
