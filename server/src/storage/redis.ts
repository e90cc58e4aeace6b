import type { Cluster, Redis } from 'ioredis';
import type { Allowances, Amounts, Taken } from '../quota';
import { WRITE_MARK_TTL_MS, markKey, once, retryOnLoss, writeId } from './redis-client';
import { ReplicaWait } from './replicas';
import {
  BoardEntry,
  BoardKey,
  BoardMove,
  DeviceInfo,
  NotReplicated,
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
 *
 * On a cluster the player's hash and each board live in different slots, which one script cannot
 * span: the same script then runs once for the properties (with the limit check, so a refused
 * record still writes nothing) and once per board (ARGV[4] = 0: no property hash in KEYS).
 */
const UPDATE_SCRIPT = `
local user = ARGV[1]
local maxProps = tonumber(ARGV[2])
local n = tonumber(ARGV[3])
local firstBoard = 1
if ARGV[4] == '1' then firstBoard = 2 end
local pk = KEYS[1]
local olds = {}
local added = 0
for i = 0, n - 1 do
  local old = redis.call('HGET', pk, ARGV[5 + i * 4])
  olds[i] = old
  if not old then added = added + 1 end
end
if n > 0 and redis.call('HLEN', pk) + added > maxProps then return {0} end

local function num(s)
  if not s or string.find(s, '^%s*$') then return nil end
  local v = tonumber(s)
  if v == nil or v ~= v or v == math.huge or v == -math.huge then return nil end
  return v
end

for i = 0, n - 1 do
  local key, value, op, order = ARGV[5 + i * 4], ARGV[6 + i * 4], ARGV[7 + i * 4], ARGV[8 + i * 4]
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
local at = 5 + n * 4
for j = firstBoard, #KEYS do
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

/**
 * A page by sort key and the rank of its first entry, read at one instant. The interval's entries
 * are side by side in rank order, so the page is taken by rank: a BYSCORE ... LIMIT would walk
 * every entry it skips, and an offset deep into a big board would read most of it.
 */
const RANGE_SCRIPT = `
local first = redis.call('ZRANGE', KEYS[1], ARGV[1], ARGV[2], 'BYSCORE', 'LIMIT', 0, 1)
if #first == 0 then return {0, {}} end
local n = redis.call('ZCOUNT', KEYS[1], ARGV[1], ARGV[2])
local offset, count = tonumber(ARGV[3]), tonumber(ARGV[4])
if offset >= n or count <= 0 then return {0, {}} end
local start = redis.call('ZRANK', KEYS[1], first[1]) + offset
local last = start + math.min(count, n - offset) - 1
return {start + 1, redis.call('ZRANGE', KEYS[1], start, last, 'WITHSCORES')}
`;

/** Rank and sort key in one round trip (ZRANK ... WITHSCORE needs a newer Redis than we ask for). */
const RANK_SCRIPT = `
local k = redis.call('ZSCORE', KEYS[1], ARGV[1])
if not k then return nil end
return {redis.call('ZRANK', KEYS[1], ARGV[1]) + 1, k}
`;

/** The player's rank and the window around it in one round trip. */
const AROUND_SCRIPT = `
if not redis.call('ZSCORE', KEYS[1], ARGV[1]) then return nil end
local r = redis.call('ZRANK', KEYS[1], ARGV[1])
local from = math.max(0, r - tonumber(ARGV[2]))
return {from + 1, redis.call('ZRANGE', KEYS[1], from, r + tonumber(ARGV[3]), 'WITHSCORES')}
`;

/** The same fields of several players' hashes in one round trip (one instance only: any slots). */
const PROPS_SCRIPT = `
local out = {}
for i = 1, #KEYS do out[i] = redis.call('HMGET', KEYS[i], unpack(ARGV)) end
return out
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

/** A new player's record, unless the id is taken (answers 0 then). */
const CREATE_USER_SCRIPT = `
if redis.call('HSETNX', KEYS[1], 'app', ARGV[1]) == 0 then return 0 end
redis.call('HSET', KEYS[1], unpack(ARGV, 2))
return 1
`;

/** A token and its expiry together, so that no token is ever stored without one. */
const TOKEN_SCRIPT = `
redis.call('HSET', KEYS[1], 'user', ARGV[1], 'app', ARGV[2], 'exp', ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[4])
return 1
`;

const LOG_SCRIPT = `
redis.call('XADD', KEYS[1], 'MAXLEN', '~', ARGV[1], '*', unpack(ARGV, 2))
return 1
`;

/**
 * A subject's allowances, in one hash: for each bucket its level and the time it was at that
 * level (`<name>` and `<name>:t`), refilled as `refilled` in src/ratelimit.ts does. ARGV holds
 * now, the share each bucket must keep, then name, amount, size and refill per second of each
 * bucket. All are checked before any is taken. The hash expires when every bucket would be full
 * again, which is the same as having none. Answers whether it took and the lowest fullness before.
 */
const QUOTA_SCRIPT = `
local now = tonumber(ARGV[1])
local keep = tonumber(ARGV[2])
local ok = 1
local fullness = 1
local levels, times = {}, {}
for i = 3, #ARGV, 4 do
  local n, size, rate = tonumber(ARGV[i + 1]), tonumber(ARGV[i + 2]), tonumber(ARGV[i + 3])
  local v = redis.call('HMGET', KEYS[1], ARGV[i], ARGV[i] .. ':t')
  local level, at = size, now
  if v[1] and v[2] then
    at = math.max(now, tonumber(v[2]))
    level = math.min(size, tonumber(v[1]) + (math.max(0, now - tonumber(v[2])) / 1000) * rate)
  end
  levels[i] = level
  times[i] = at
  fullness = math.min(fullness, level / size)
  if level - n < keep * size then ok = 0 end
end
if ok == 1 then
  local ttl = redis.call('PTTL', KEYS[1])
  for i = 3, #ARGV, 4 do
    local n, size, rate = tonumber(ARGV[i + 1]), tonumber(ARGV[i + 2]), tonumber(ARGV[i + 3])
    local left = levels[i] - n
    redis.call('HSET', KEYS[1], ARGV[i], string.format('%.17g', left), ARGV[i] .. ':t',
      string.format('%.17g', times[i]))
    ttl = math.max(ttl, math.ceil((size - left) * 1000 / rate) + 1)
  end
  redis.call('PEXPIRE', KEYS[1], ttl)
end
return {ok, string.format('%.17g', fullness)}
`;

interface Scripted {
  thAround(
    key: string,
    userId: string,
    above: number,
    below: number,
  ): Promise<[number, string[]] | null>;
  thProps(numKeys: number, ...args: string[]): Promise<(string | null)[][]>;
  thQuota(mark: string, key: string, ...args: (string | number)[]): Promise<[number, string]>;
  thCreateUser(mark: string, key: string, ...args: (string | number)[]): Promise<number>;
  thLog(mark: string, key: string, ...args: (string | number)[]): Promise<number>;
  thUpdate(numKeys: number, ...args: (string | number)[]): Promise<(number | string)[]>;
  thRange(key: string, ...args: (string | number)[]): Promise<[number, string[]]>;
  thRank(key: string, userId: string): Promise<[number, string] | null>;
  thSession(k1: string, k2: string, ...args: (string | number)[]): Promise<string>;
  thToken(key: string, ...args: (string | number)[]): Promise<number>;
}

/**
 * How many replicas must hold a write before the player hears it was stored, and how long to wait
 * for them (Redis's WAIT). Replication is asynchronous: without this, a master lost right after a
 * write takes the write with it, and its promoted replica never had it.
 */
export interface Durability {
  replicas: number;
  timeoutMs: number;
}

function entries(flat: string[], firstRank: number): BoardEntry[] {
  const out: BoardEntry[] = [];
  for (let i = 0; i < flat.length; i += 2) {
    out.push({ userId: flat[i], key: Number(flat[i + 1]), rank: firstRank + i / 2 });
  }
  return out;
}

/**
 * Key of a board and season. Everything of one board shares its hash tag, and everything of one
 * player the player's, so each lands in one slot of a cluster.
 */
export function redisBoardKey(prefix: string, b: BoardKey): string {
  return `${prefix}board:{${b.appId}:${b.boardId}:${b.season}}`;
}

/**
 * The production engine: several server nodes share one Redis, a single instance or a cluster.
 * The client is owned by the caller.
 */
export class RedisStorage implements Storage {
  readonly kind = 'redis' as const;
  private readonly r: (Redis | Cluster) & Scripted;
  /** Where writes go: `r`, or with durability on a connection of their own. */
  private readonly w: (Redis | Cluster) & Scripted;
  private readonly replicaWait: ReplicaWait | undefined;
  private readonly clustered: boolean;

  /**
   * Every call goes through `retryOnLoss`: reads and writes that come out the same when run twice
   * (a field set to a value, a script guarded by `once`) are tried again after a lost connection.
   */
  constructor(
    private readonly client: Redis | Cluster,
    private readonly prefix: string,
    private readonly durability?: Durability,
  ) {
    this.clustered = client.isCluster;
    const durable = durability !== undefined && durability.replicas > 0;
    const writer = durable ? client.duplicate() : client;
    if (durable) {
      // Its failures reach the writes that meet them; the event itself says nothing more.
      writer.on('error', () => {});
      this.replicaWait = new ReplicaWait(writer, durability.replicas, durability.timeoutMs);
    }
    for (const c of durable ? [client, writer] : [client]) {
      c.defineCommand('thUpdate', { lua: once(UPDATE_SCRIPT) });
      c.defineCommand('thCreateUser', { lua: once(CREATE_USER_SCRIPT), numberOfKeys: 2 });
      c.defineCommand('thLog', { lua: once(LOG_SCRIPT), numberOfKeys: 2 });
      c.defineCommand('thRange', { lua: RANGE_SCRIPT, numberOfKeys: 1 });
      c.defineCommand('thRank', { lua: RANK_SCRIPT, numberOfKeys: 1 });
      c.defineCommand('thSession', { lua: SESSION_SCRIPT, numberOfKeys: 2 });
      c.defineCommand('thQuota', { lua: once(QUOTA_SCRIPT), numberOfKeys: 2 });
      c.defineCommand('thAround', { lua: AROUND_SCRIPT, numberOfKeys: 1 });
      c.defineCommand('thProps', { lua: PROPS_SCRIPT });
      c.defineCommand('thToken', { lua: TOKEN_SCRIPT, numberOfKeys: 1 });
    }
    this.r = client as (Redis | Cluster) & Scripted;
    this.w = writer as (Redis | Cluster) & Scripted;
  }

  private run<T>(command: () => Promise<T>): Promise<T> {
    return retryOnLoss(this.client, command);
  }

  /**
   * A write of one slot (`key`'s). With durability on, it goes through a connection of its own,
   * where WAITs hold up no read, and is answered once the replicas asked for hold it; too few in
   * time fails it as `NotReplicated`. Tried again after a lost connection like any command (the
   * scripts' marks make that safe, and a second run writes its mark again, so that the WAIT after
   * it covers the first).
   */
  private async write<T>(key: string, send: (c: Scripted) => Promise<T>): Promise<T> {
    if (!this.replicaWait) return this.run(() => send(this.r));
    const res = await retryOnLoss(this.w, () => send(this.w));
    await this.replicaWait.confirm(key);
    return res;
  }

  private userKey(id: string) {
    return `${this.prefix}user:{${id}}`;
  }
  private propsKey(id: string) {
    return `${this.prefix}props:{${id}}`;
  }
  private sessionKey(userId: string, id: string) {
    return `${this.prefix}gs:{${userId}}:${id}`;
  }
  private tokenKey(hash: string) {
    return `${this.prefix}tok:${hash}`;
  }
  private boardKey(b: BoardKey) {
    return redisBoardKey(this.prefix, b);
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
    const key = this.userKey(user.id);
    const fields = { created: user.createdAt, seen: user.createdAt, ...this.deviceFields(device) };
    const id = writeId();
    const created = await this.write(key, (c) =>
      c.thCreateUser(
        markKey(key, id),
        key,
        WRITE_MARK_TTL_MS,
        user.appId,
        ...Object.entries(fields).flat(),
      ),
    );
    if (created !== 1) throw new Error('user id collision');
  }

  async touchUser(userId: string, device: DeviceInfo, now: number): Promise<void> {
    const key = this.userKey(userId);
    await this.write(key, (c) =>
      (c as unknown as Redis).hset(key, { seen: now, ...this.deviceFields(device) }),
    );
  }

  // Players spread over a cluster's slots, so reads of several go out as separate commands (the
  // client pipelines them per node) rather than as one pipeline, which a cluster refuses.
  async getUsers(ids: string[]): Promise<Map<string, UserRecord>> {
    const apps = await this.run(() =>
      Promise.all(ids.map((id) => this.r.hget(this.userKey(id), 'app'))),
    );
    const out = new Map<string, UserRecord>();
    ids.forEach((id, i) => {
      if (apps[i] !== null) out.set(id, { id, appId: Number(apps[i]) });
    });
    return out;
  }

  async saveToken(hash: string, rec: TokenRecord, now: number): Promise<void> {
    const key = this.tokenKey(hash);
    await this.write(key, (c) =>
      c.thToken(key, rec.userId, rec.appId, rec.expiresAt, Math.max(1, rec.expiresAt - now)),
    );
  }

  async lookupToken(hash: string, now: number): Promise<TokenRecord | null> {
    const h = await this.run(() => this.r.hgetall(this.tokenKey(hash)));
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
    const res = await this.run(() =>
      keys !== null && ids.length > 0 && !this.clustered
        ? this.r.thProps(ids.length, ...ids.map((id) => this.propsKey(id)), ...keys)
        : Promise.all(
            ids.map((id) =>
              keys === null
                ? this.r.hgetall(this.propsKey(id))
                : this.r.hmget(this.propsKey(id), ...keys),
            ),
          ),
    );
    ids.forEach((id, i) => {
      const val = res[i];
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
    const propArgs: (string | number)[] = [];
    for (const p of props) propArgs.push(p.key, p.value, p.operator ?? '', p.order ?? '');
    const boardArgs = (list: ScoreWrite[]) =>
      list.flatMap((s) => [
        s.operator,
        String(s.key),
        s.ttlMs === undefined ? '' : Math.ceil(s.ttlMs),
      ]);
    const boardKeys = scores.map((s) => this.boardKey(s.board));
    const pk = this.propsKey(userId);
    // One id for the whole write; on a cluster each script marks it in its own slot.
    const id = writeId();
    const update = (keys: string[], ...args: (string | number)[]) =>
      this.write(keys[0], (c) =>
        c.thUpdate(keys.length + 1, markKey(keys[0], id), ...keys, WRITE_MARK_TTL_MS, ...args),
      );
    let res: (number | string)[];
    if (!this.clustered) {
      res = await update(
        [pk, ...boardKeys],
        userId,
        maxProperties,
        props.length,
        1,
        ...propArgs,
        ...boardArgs(scores),
      );
    } else {
      res = await update([pk], userId, maxProperties, props.length, 1, ...propArgs);
      if (Number(res[0]) === 1) {
        const parts = await Promise.all(
          scores.map((s, i) =>
            update([boardKeys[i]], userId, maxProperties, 0, 0, ...boardArgs([s])),
          ),
        );
        res = [1, ...parts.flatMap((p) => p.slice(1))];
      }
    }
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
    const res = await this.run(() => this.r.thRank(this.boardKey(board), userId));
    if (res === null) return null;
    return { userId, key: Number(res[1]), rank: Number(res[0]) };
  }

  async aroundRank(
    board: BoardKey,
    userId: string,
    above: number,
    below: number,
  ): Promise<BoardEntry[] | null> {
    const res = await this.run(() => this.r.thAround(this.boardKey(board), userId, above, below));
    return res === null ? null : entries(res[1], Number(res[0]));
  }

  async count(board: BoardKey): Promise<number> {
    return this.run(() => this.r.zcard(this.boardKey(board)));
  }

  async rangeByRank(board: BoardKey, from: number, to: number): Promise<BoardEntry[]> {
    if (to < from) return [];
    const flat = await this.run(() =>
      this.r.zrange(this.boardKey(board), from - 1, to - 1, 'WITHSCORES'),
    );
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
    const [first, flat] = await this.run(() =>
      this.r.thRange(this.boardKey(board), lo, hi, offset, count),
    );
    return entries(flat, Number(first));
  }

  async saveGameSession(
    userId: string,
    sessionId: string | null,
    newId: string,
    data: GameSessionData,
    now: number,
  ): Promise<string> {
    const gs = (id: string) => this.sessionKey(userId, id);
    // The same fields set again, under the same new id: safe to run twice.
    return this.write(gs(newId), (c) =>
      c.thSession(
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
      ),
    );
  }

  async appendLog(
    userId: string,
    appId: number,
    fields: Record<string, string>,
    now: number,
  ): Promise<void> {
    const key = `${this.prefix}log`;
    const id = writeId();
    await this.write(key, (c) =>
      c.thLog(
        markKey(key, id),
        key,
        WRITE_MARK_TTL_MS,
        LOG_MAX_ENTRIES,
        'user',
        userId,
        'app',
        appId,
        'at',
        now,
        'fields',
        JSON.stringify(fields),
      ),
    );
  }

  // Shared by every node, so that spreading a flood over the nodes gains nothing.
  async takeQuota(
    subject: string,
    amounts: Amounts,
    allowances: Allowances,
    keep: number,
    now: number,
  ): Promise<Taken> {
    const args: (string | number)[] = [now, keep];
    for (const [k, n] of Object.entries(amounts)) {
      args.push(k, n, allowances[k].burst, allowances[k].perSecond);
    }
    const key = `${this.prefix}quota:{${subject}}`;
    const id = writeId();
    const [ok, fullness] = await this.run(() =>
      this.r.thQuota(markKey(key, id), key, WRITE_MARK_TTL_MS, ...args),
    );
    return { ok: ok === 1, fullness: Number(fullness) };
  }

  async purge(): Promise<void> {
    // Seasons, tokens and game sessions carry their own expiry here.
  }

  /**
   * On a cluster, healthy while any master answers. A ping goes to some node or other, and one
   * that had just died failed every node's health check for the seconds its replica took to
   * take over, so the proxy took healthy nodes out and cut their players. A node cut off from
   * every master still fails.
   */
  async ping(): Promise<void> {
    const masters = this.clustered ? (this.client as Cluster).nodes('master') : [];
    if (masters.length === 0) {
      await this.r.ping();
      return;
    }
    await Promise.any(masters.map((m) => m.ping()));
  }

  async close(): Promise<void> {
    if (this.w !== this.r) await this.w.quit().catch(() => this.w.disconnect());
  }
}
