import type { Cluster, Redis } from 'ioredis';
import { WRITE_MARK_TTL_MS, markKey, once, retryOnLoss, writeId } from '../storage/redis-client';
import { Fact, dayOf } from './events';
import { applyMetric, emptyDay } from './sqlite-store';
import {
  AdCounter,
  ConsoleStore,
  DayCounters,
  LevelCounters,
  LevelVersionCounters,
  LevelEntry,
  LevelSetVersion,
  Login,
  PlayerRecord,
  RemoteChange,
  RevenueCounter,
  SESSIONS_KEPT,
  SESSION_RETENTION_MS,
  SessionRecord,
  HISTORY_KEPT,
} from './store';

/*
 * The same counters as the embedded engine, as one hash per day and kind. Every key carries the
 * hash tag "{console}", so they all live in one slot, on a cluster too: the scripts build their
 * key names from the prefix they are given and name one key of that slot for routing. Each script
 * does one record's whole update atomically, so two nodes counting the same player cannot both
 * count a first visit.
 */

const SEEN_SCRIPT = `
local pre, user, app, day, now, isNew = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4]), ARGV[5], ARGV[6]
local pk = pre .. 'p:' .. user
local dk = pre .. 'd:' .. day
if isNew == '1' then
  if redis.call('HSETNX', pk, 'ld', day) == 1 then
    redis.call('HSET', pk, 'app', app, 'cd', day, 'ca', now, 'seen', now)
    redis.call('HINCRBY', dk, 'new', 1)
    redis.call('HINCRBY', dk, 'active', 1)
    redis.call('SADD', pre .. 'apps', app)
  end
  return 1
end
local ld = redis.call('HGET', pk, 'ld')
if not ld then
  redis.call('HSET', pk, 'ld', day, 'app', app, 'cd', '', 'ca', '', 'seen', now)
  redis.call('HINCRBY', dk, 'active', 1)
  redis.call('SADD', pre .. 'apps', app)
  return 1
end
redis.call('HSET', pk, 'seen', now)
if tonumber(ld) >= day then return 0 end
redis.call('HSET', pk, 'ld', day)
redis.call('HINCRBY', dk, 'active', 1)
local cd = redis.call('HGET', pk, 'cd')
if cd and cd ~= '' then
  local after = day - tonumber(cd)
  if after == 1 then redis.call('HINCRBY', pre .. 'd:' .. cd, 'back1', 1) end
  if after == 7 then redis.call('HINCRBY', pre .. 'd:' .. cd, 'back7', 1) end
end
return 1
`;

const SESSION_SCRIPT = `
local pre, user, id, day, now = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local secs, time, launch, ttl, keep = ARGV[6], ARGV[7], ARGV[8], ARGV[9], tonumber(ARGV[10])
local sk = pre .. 's:' .. id
local old = redis.call('HMGET', sk, 'day', 'secs')
if old[1] then
  redis.call('HSET', sk, 'secs', secs, 'time', time, 'launch', launch, 'ua', now)
  if old[2] ~= secs then
    redis.call('HINCRBY', pre .. 'len:' .. old[1], old[2], -1)
    redis.call('HINCRBY', pre .. 'len:' .. old[1], secs, 1)
  end
else
  redis.call('HSET', sk, 'user', user, 'day', day, 'secs', secs, 'time', time, 'launch', launch,
    'ca', now, 'ua', now)
  local cd = redis.call('HGET', pre .. 'p:' .. user, 'cd')
  local metric = 'sessions_returning'
  if cd == day then metric = 'sessions_new' end
  redis.call('HINCRBY', pre .. 'd:' .. day, metric, 1)
  redis.call('HINCRBY', pre .. 'len:' .. day, secs, 1)
  local uk = pre .. 'us:' .. user
  redis.call('ZADD', uk, now, id)
  redis.call('ZREMRANGEBYRANK', uk, 0, -(keep + 1))
end
redis.call('PEXPIRE', sk, ttl)
return 1
`;

const PLAY_SCRIPT = `
local pre, user, day, level, version = ARGV[1], ARGV[2], tonumber(ARGV[3]), ARGV[4], ARGV[5]
local lk = pre .. 'lv:' .. day
redis.call('HINCRBY', lk, 's:' .. level, 1)
local last = pre .. 'last:' .. user
for _, l in ipairs({level, '0'}) do
  local prev = redis.call('HGET', last, l)
  if not prev or tonumber(prev) < day then
    redis.call('HSET', last, l, day)
    redis.call('HINCRBY', lk, 'r:' .. l .. ':' .. (prev or '-1'), 1)
  end
end
if version ~= '' then
  local vk = pre .. 'lvv:' .. day
  local lv = level .. ':' .. version
  redis.call('HINCRBY', vk, 's:' .. lv, 1)
  local prev = redis.call('HGET', last, lv)
  if not prev or tonumber(prev) < day then
    redis.call('HSET', last, lv, day)
    redis.call('HINCRBY', vk, 'r:' .. lv .. ':' .. (prev or '-1'), 1)
  end
end
return 1
`;

/** Counters added to: ARGV holds the prefix, then key, field and amount of each. */
const COUNT_SCRIPT = `
local pre = ARGV[1]
for i = 2, #ARGV, 3 do redis.call('HINCRBY', pre .. ARGV[i], ARGV[i + 1], ARGV[i + 2]) end
return 1
`;

const REMOTE_SCRIPT = `
local pre, at, who, rollbackOf, after, keep = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], tonumber(ARGV[6])
local ids = pre .. 'rc:ids'
local head = redis.call('LINDEX', ids, 0)
if ARGV[7] ~= '' and (head or '0') ~= ARGV[7] then return {0, ''} end
local before = '{}'
if head then before = redis.call('HGET', pre .. 'rc:' .. head, 'after') end
local id = redis.call('INCR', pre .. 'rc:seq')
redis.call('HSET', pre .. 'rc:' .. id, 'at', at, 'who', who, 'rollbackOf', rollbackOf,
  'before', before, 'after', after)
redis.call('LPUSH', ids, id)
local gone = redis.call('LRANGE', ids, keep, -1)
for _, old in ipairs(gone) do redis.call('DEL', pre .. 'rc:' .. old) end
redis.call('LTRIM', ids, 0, keep - 1)
return {id, before}
`;

// A level set's versions are kept whole (a roll back names any of them); the list per app holds
// their ids, newest first.
const LEVELS_SCRIPT = `
local pre, app, at, who, note, rollbackOf, levels, basedOn = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6], ARGV[7], ARGV[8]
local ids = pre .. 'ls:' .. app .. ':ids'
local head = redis.call('LINDEX', ids, 0)
if (head or '0') ~= basedOn then return 0 end
local id = redis.call('INCR', pre .. 'ls:seq')
redis.call('HSET', pre .. 'ls:v:' .. id, 'app', app, 'at', at, 'who', who, 'note', note,
  'rollbackOf', rollbackOf, 'levels', levels)
redis.call('LPUSH', ids, id)
return id
`;

interface Scripted {
  consoleSeen(...args: (string | number)[]): Promise<number>;
  consoleSession(...args: (string | number)[]): Promise<number>;
  consolePlay(...args: (string | number)[]): Promise<number>;
  consoleCount(...args: (string | number)[]): Promise<number>;
  consoleRemote(...args: (string | number)[]): Promise<[number, string]>;
  consoleLevels(...args: (string | number)[]): Promise<number>;
}

function num(v: string | undefined): number {
  const n = Number(v);
  return Number.isFinite(n) ? n : 0;
}

export class RedisConsoleStore implements ConsoleStore {
  private readonly r: (Redis | Cluster) & Scripted;
  private readonly pre: string;
  /** The key the scripts name, which routes them to the console's slot. */
  private readonly slot: string;

  /**
   * The client is the console's own connection, ended by the server with its others. Writes go
   * through `retryOnLoss`: the visit and session scripts come out the same when run twice, the
   * counting ones are guarded by `once`.
   */
  constructor(
    private readonly client: Redis | Cluster,
    prefix: string,
  ) {
    this.pre = `${prefix}{console}:`;
    this.slot = `${this.pre}apps`;
    client.defineCommand('consoleSeen', { lua: SEEN_SCRIPT, numberOfKeys: 1 });
    client.defineCommand('consoleSession', { lua: SESSION_SCRIPT, numberOfKeys: 1 });
    client.defineCommand('consolePlay', { lua: once(PLAY_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('consoleCount', { lua: once(COUNT_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('consoleRemote', { lua: once(REMOTE_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('consoleLevels', { lua: once(LEVELS_SCRIPT), numberOfKeys: 2 });
    this.r = client as (Redis | Cluster) & Scripted;
  }

  private run<T>(command: () => Promise<T>): Promise<T> {
    return retryOnLoss(this.client, command);
  }

  /** The keys and the first argument of a script made by `once`, for one write. */
  private onceHead(): [string, string, number] {
    return [markKey(this.slot, writeId()), this.slot, WRITE_MARK_TTL_MS];
  }

  async playerCreated(userId: string, appId: number, now: number): Promise<void> {
    await this.run(() =>
      this.r.consoleSeen(this.slot, this.pre, userId, appId, dayOf(now), now, '1'),
    );
  }

  async playerSeen(userId: string, appId: number, now: number): Promise<void> {
    await this.run(() =>
      this.r.consoleSeen(this.slot, this.pre, userId, appId, dayOf(now), now, '0'),
    );
  }

  async sessionSaved(
    userId: string,
    sessionId: string,
    seconds: number,
    sessionTime: number,
    launchCount: number,
    now: number,
  ): Promise<void> {
    await this.run(() =>
      this.r.consoleSession(
        this.slot,
        this.pre,
        userId,
        sessionId,
        dayOf(now),
        now,
        seconds,
        String(sessionTime),
        launchCount,
        SESSION_RETENTION_MS,
        SESSIONS_KEPT,
      ),
    );
  }

  async recordFact(userId: string, fact: Fact, now: number): Promise<void> {
    const day = dayOf(now);
    const head = this.onceHead();
    if (fact.kind === 'play' && fact.state === 'PLAY') {
      const version = fact.version === null ? '' : String(fact.version);
      await this.run(() => this.r.consolePlay(...head, this.pre, userId, day, fact.level, version));
      return;
    }
    let counts: (string | number)[];
    if (fact.kind === 'play') {
      const kind = fact.state === 'WIN' ? 'w' : 'l';
      counts = [`lv:${day}`, `${kind}:${fact.level}`, 1];
      if (fact.version !== null)
        counts.push(`lvv:${day}`, `${kind}:${fact.level}:${fact.version}`, 1);
    } else if (fact.kind === 'ad') {
      counts = [`ad:${day}`, `${fact.type}|${fact.state}|${fact.placement}`, 1];
    } else {
      counts = [
        ...[`rev:${day}`, `m|${fact.currency}`, fact.micros],
        ...[`rev:${day}`, `n|${fact.currency}`, 1],
      ];
    }
    await this.run(() => this.r.consoleCount(...head, this.pre, ...counts));
  }

  /** Every day's hash of one kind in the range, in one round trip. */
  private async perDay(
    kind: string,
    from: number,
    to: number,
  ): Promise<[number, Record<string, string>][]> {
    const p = this.r.pipeline();
    for (let d = from; d <= to; d++) p.hgetall(`${this.pre}${kind}:${d}`);
    const res = (await p.exec()) ?? [];
    return res.map(([err, val], i) => {
      if (err) throw err;
      return [from + i, val as Record<string, string>];
    });
  }

  async days(from: number, to: number): Promise<DayCounters[]> {
    const out: DayCounters[] = [];
    for (const [day, h] of await this.perDay('d', from, to)) {
      const keys = Object.keys(h);
      if (keys.length === 0) continue;
      const d = emptyDay(day);
      for (const k of keys) applyMetric(d, k, num(h[k]));
      out.push(d);
    }
    return out;
  }

  async sessionLengths(from: number, to: number): Promise<Map<number, number>> {
    const out = new Map<number, number>();
    for (const [, h] of await this.perDay('len', from, to)) {
      for (const [k, v] of Object.entries(h))
        out.set(Number(k), (out.get(Number(k)) ?? 0) + num(v));
    }
    for (const [k, n] of out) if (n <= 0) out.delete(k);
    return out;
  }

  async levels(from: number, to: number): Promise<LevelCounters[]> {
    const out = new Map<number, LevelCounters>();
    const row = (level: number) => {
      let r = out.get(level);
      if (!r) out.set(level, (r = { level, starts: 0, wins: 0, losses: 0, players: 0 }));
      return r;
    };
    for (const [, h] of await this.perDay('lv', from, to)) {
      for (const [k, v] of Object.entries(h)) {
        const [kind, level, prev] = k.split(':');
        const r = row(Number(level));
        if (kind === 's') r.starts += num(v);
        else if (kind === 'w') r.wins += num(v);
        else if (kind === 'l') r.losses += num(v);
        else if (kind === 'r' && Number(prev) < from) r.players += num(v);
      }
    }
    return [...out.values()].sort((a, b) => a.level - b.level);
  }

  async levelVersions(from: number, to: number): Promise<LevelVersionCounters[]> {
    const out = new Map<string, LevelVersionCounters>();
    for (const [, h] of await this.perDay('lvv', from, to)) {
      for (const [k, v] of Object.entries(h)) {
        const [kind, level, version, prev] = k.split(':');
        const key = `${level}:${version}`;
        let r = out.get(key);
        if (!r) {
          r = {
            level: Number(level),
            version: Number(version),
            starts: 0,
            wins: 0,
            losses: 0,
            players: 0,
          };
          out.set(key, r);
        }
        if (kind === 's') r.starts += num(v);
        else if (kind === 'w') r.wins += num(v);
        else if (kind === 'l') r.losses += num(v);
        else if (kind === 'r' && Number(prev) < from) r.players += num(v);
      }
    }
    return [...out.values()].sort((a, b) => a.level - b.level || a.version - b.version);
  }

  async ads(from: number, to: number): Promise<AdCounter[]> {
    const out: AdCounter[] = [];
    for (const [day, h] of await this.perDay('ad', from, to)) {
      for (const [k, v] of Object.entries(h)) {
        const [type, state, placement] = k.split('|');
        out.push({ day, type, placement, state, n: num(v) });
      }
    }
    return out;
  }

  async revenue(from: number, to: number): Promise<RevenueCounter[]> {
    const out: RevenueCounter[] = [];
    for (const [day, h] of await this.perDay('rev', from, to)) {
      for (const [k, v] of Object.entries(h)) {
        const [kind, currency] = k.split('|');
        if (kind !== 'm') continue;
        out.push({ day, currency, micros: num(v), n: num(h[`n|${currency}`]) });
      }
    }
    return out;
  }

  async player(userId: string): Promise<PlayerRecord | null> {
    const h = await this.r.hgetall(`${this.pre}p:${userId}`);
    if (!h.ld) return null;
    return {
      userId,
      appId: num(h.app),
      createdAt: h.ca ? num(h.ca) : null,
      lastSeen: num(h.seen),
    };
  }

  async sessions(userId: string, limit: number): Promise<SessionRecord[]> {
    const ids = await this.r.zrevrange(
      `${this.pre}us:${userId}`,
      0,
      Math.min(limit, SESSIONS_KEPT) - 1,
    );
    const p = this.r.pipeline();
    for (const id of ids) p.hgetall(`${this.pre}s:${id}`);
    const res = (await p.exec()) ?? [];
    const out: SessionRecord[] = [];
    ids.forEach((id, i) => {
      const [err, val] = res[i];
      if (err) throw err;
      const h = val as Record<string, string>;
      // A session past its lifetime is gone from the list too.
      if (!h.ca) return;
      out.push({
        id,
        createdAt: num(h.ca),
        updatedAt: num(h.ua),
        sessionTime: num(h.time),
        launchCount: num(h.launch),
      });
    });
    // Same order as the embedded engine: newest first, ties by id.
    return out.sort((a, b) => b.createdAt - a.createdAt || (a.id < b.id ? 1 : -1));
  }

  async apps(): Promise<number[]> {
    return (await this.r.smembers(`${this.pre}apps`)).map(Number).sort((a, b) => a - b);
  }

  async remoteValues(): Promise<Record<string, string>> {
    const head = await this.r.lindex(`${this.pre}rc:ids`, 0);
    if (head === null) return {};
    return JSON.parse((await this.r.hget(`${this.pre}rc:${head}`, 'after')) ?? '{}');
  }

  private changeOf(id: number, h: Record<string, string>): RemoteChange | null {
    if (!h.at) return null;
    return {
      id,
      at: num(h.at),
      who: h.who,
      rollbackOf: h.rollbackOf ? num(h.rollbackOf) : null,
      before: JSON.parse(h.before),
      after: JSON.parse(h.after),
    };
  }

  async remoteHistory(limit: number): Promise<RemoteChange[]> {
    const ids = await this.r.lrange(`${this.pre}rc:ids`, 0, limit - 1);
    const p = this.r.pipeline();
    for (const id of ids) p.hgetall(`${this.pre}rc:${id}`);
    const res = (await p.exec()) ?? [];
    const out: RemoteChange[] = [];
    ids.forEach((id, i) => {
      const c = this.changeOf(Number(id), res[i][1] as Record<string, string>);
      if (c) out.push(c);
    });
    return out;
  }

  async remoteChange(id: number): Promise<RemoteChange | null> {
    return this.changeOf(id, await this.r.hgetall(`${this.pre}rc:${id}`));
  }

  async remoteHead(): Promise<{ revision: number; values: Record<string, string> }> {
    const head = await this.r.lindex(`${this.pre}rc:ids`, 0);
    if (head === null) return { revision: 0, values: {} };
    const after = await this.r.hget(`${this.pre}rc:${head}`, 'after');
    return { revision: Number(head), values: JSON.parse(after ?? '{}') };
  }

  async remoteSet(
    after: Record<string, string>,
    who: string,
    rollbackOf: number | null,
    now: number,
    basedOn?: number,
  ): Promise<RemoteChange | null> {
    const head = this.onceHead();
    const [id, before] = await this.run(() =>
      this.r.consoleRemote(
        ...head,
        this.pre,
        now,
        who,
        rollbackOf ?? '',
        JSON.stringify(after),
        HISTORY_KEPT,
        basedOn === undefined ? '' : String(basedOn),
      ),
    );
    if (Number(id) === 0) return null;
    return { id: Number(id), at: now, who, rollbackOf, before: JSON.parse(before), after };
  }

  private levelSetOf(id: number, h: Record<string, string>): LevelSetVersion | null {
    if (!h.at) return null;
    return {
      id,
      appId: num(h.app),
      at: num(h.at),
      who: h.who,
      note: h.note,
      rollbackOf: h.rollbackOf ? num(h.rollbackOf) : null,
      levels: JSON.parse(h.levels),
    };
  }

  async levelHead(appId: number): Promise<LevelSetVersion | null> {
    return (await this.levelHistory(appId, 1))[0] ?? null;
  }

  async levelHistory(appId: number, limit: number): Promise<LevelSetVersion[]> {
    const ids = await this.r.lrange(`${this.pre}ls:${appId}:ids`, 0, limit - 1);
    const p = this.r.pipeline();
    for (const id of ids) p.hgetall(`${this.pre}ls:v:${id}`);
    const res = (await p.exec()) ?? [];
    const out: LevelSetVersion[] = [];
    ids.forEach((id, i) => {
      const v = this.levelSetOf(Number(id), res[i][1] as Record<string, string>);
      if (v) out.push(v);
    });
    return out;
  }

  async levelVersion(id: number): Promise<LevelSetVersion | null> {
    return this.levelSetOf(id, await this.r.hgetall(`${this.pre}ls:v:${id}`));
  }

  async levelPublish(
    appId: number,
    levels: LevelEntry[],
    who: string,
    note: string,
    rollbackOf: number | null,
    now: number,
    basedOn: number,
  ): Promise<LevelSetVersion | null> {
    const head = this.onceHead();
    const id = await this.run(() =>
      this.r.consoleLevels(
        ...head,
        this.pre,
        appId,
        now,
        who,
        note,
        rollbackOf ?? '',
        JSON.stringify(levels),
        String(basedOn),
      ),
    );
    if (Number(id) === 0) return null;
    return { id: Number(id), appId, at: now, who, note, rollbackOf, levels };
  }

  async saveLogin(hash: string, login: Login): Promise<void> {
    const key = `${this.pre}login:${hash}`;
    await this.run(() =>
      this.r
        .multi()
        .hset(key, { who: login.who, csrf: login.csrf, exp: login.expiresAt })
        .pexpireat(key, login.expiresAt)
        .exec(),
    );
  }

  async getLogin(hash: string, now: number): Promise<Login | null> {
    const h = await this.r.hgetall(`${this.pre}login:${hash}`);
    if (!h.csrf || !(num(h.exp) > now)) return null;
    return { who: h.who, csrf: h.csrf, expiresAt: num(h.exp) };
  }

  async dropLogin(hash: string): Promise<void> {
    await this.run(() => this.r.del(`${this.pre}login:${hash}`));
  }

  async close(): Promise<void> {}
}
