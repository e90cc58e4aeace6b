import type { Cluster, Redis } from 'ioredis';
import { dayOf } from '../console/events';
import { WRITE_MARK_TTL_MS, markKey, once, retryOnLoss, writeId } from '../storage/redis-client';
import { CountOp, Experiment, ExperimentState, NewExperiment, valueKeys } from './model';
import type { ExperimentStore, GroupCount, Membership, StartResult } from './store';

/*
 * Keys, all in the console's slot: xp:<id> a hash of the experiment (its definition as JSON,
 * never changed, and its state fields), xp:ids and xp:running sets of ids, xm:<id>:<user> a
 * member's group, join day, marks and own counts, xu:<user> the experiments a player is in, and
 * xc:<id> the counters, fields "group|day|counter".
 */

const CREATE_SCRIPT = `
local pre, doc, keys = ARGV[1], ARGV[2], ARGV[3]
local id = redis.call('INCR', pre .. 'xp:seq')
redis.call('HSET', pre .. 'xp:' .. id, 'doc', doc, 'keys', keys, 'state', 'draft')
redis.call('SADD', pre .. 'xp:ids', id)
return id
`;

const START_SCRIPT = `
local pre, id, now = ARGV[1], ARGV[2], ARGV[3]
local xk = pre .. 'xp:' .. id
local h = redis.call('HMGET', xk, 'state', 'keys')
if not h[1] then return {'missing'} end
if h[1] ~= 'draft' then return {'state', h[1]} end
local mine = {}
for _, k in ipairs(cjson.decode(h[2])) do mine[k] = true end
for _, other in ipairs(redis.call('SMEMBERS', pre .. 'xp:running')) do
  local theirs = redis.call('HGET', pre .. 'xp:' .. other, 'keys')
  for _, k in ipairs(cjson.decode(theirs or '[]')) do
    if mine[k] then return {'conflict', other, k} end
  end
end
redis.call('HSET', xk, 'state', 'running', 'startedAt', now)
redis.call('SADD', pre .. 'xp:running', id)
return {'started'}
`;

const END_SCRIPT = `
local pre, id, to, now, rolledOut = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local xk = pre .. 'xp:' .. id
local state = redis.call('HGET', xk, 'state')
if not state then return 'missing' end
if not (state == 'running' or (to == 'rolled-out' and state == 'stopped')) then return state end
redis.call('HSET', xk, 'state', to)
if state == 'running' then redis.call('HSET', xk, 'stoppedAt', now) end
if rolledOut ~= '' then redis.call('HSET', xk, 'rolledOut', rolledOut) end
redis.call('SREM', pre .. 'xp:running', id)
return 'ended'
`;

const JOIN_SCRIPT = `
local pre, id, user, g, day = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local mk = pre .. 'xm:' .. id .. ':' .. user
if redis.call('HSETNX', mk, 'g', g) == 1 then
  redis.call('HSET', mk, 'd', day)
  redis.call('SADD', pre .. 'xu:' .. user, id)
  redis.call('HINCRBY', pre .. 'xc:' .. id, g .. '|' .. day .. '|players', 1)
  return g
end
return redis.call('HGET', mk, 'g')
`;

const COUNT_SCRIPT = `
local pre, user, day, ops = ARGV[1], ARGV[2], tonumber(ARGV[3]), cjson.decode(ARGV[4])
for _, id in ipairs(redis.call('SMEMBERS', pre .. 'xp:running')) do
  local mk = pre .. 'xm:' .. id .. ':' .. user
  local m = redis.call('HMGET', mk, 'g', 'd')
  if m[1] then
    local g, jd, ck = m[1], tonumber(m[2]), pre .. 'xc:' .. id
    for _, op in ipairs(ops) do
      local ok = op.afterJoin == nil or day - jd == op.afterJoin
      if ok and op.mark then ok = redis.call('HSETNX', mk, 'm:' .. op.mark, 1) == 1 end
      if ok then
        local at = day
        if op.atJoin then at = jd end
        for _, c in ipairs(op.counters) do
          redis.call('HINCRBY', ck, g .. '|' .. at .. '|' .. c, 1)
          if op.squares then
            local n = redis.call('HINCRBY', mk, 'n:' .. c, 1)
            redis.call('HINCRBY', ck, g .. '|' .. at .. '|sq:' .. c, 2 * n - 1)
          end
        end
      end
    end
  end
end
return 1
`;

type Scripted = {
  experimentCreate(...args: (string | number)[]): Promise<number>;
  experimentStart(...args: (string | number)[]): Promise<string[]>;
  experimentEnd(...args: (string | number)[]): Promise<string>;
  experimentJoin(...args: (string | number)[]): Promise<string>;
  experimentCount(...args: (string | number)[]): Promise<number>;
};

const num = (s: string | undefined) => (s === undefined || s === '' ? null : Number(s));

export class RedisExperimentStore implements ExperimentStore {
  private readonly pre: string;
  private readonly slot: string;
  private readonly r: (Redis | Cluster) & Scripted;

  constructor(
    private readonly client: Redis | Cluster,
    prefix: string,
  ) {
    this.pre = `${prefix}{console}:`;
    this.slot = `${this.pre}xp:ids`;
    client.defineCommand('experimentCreate', { lua: once(CREATE_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('experimentStart', { lua: once(START_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('experimentEnd', { lua: once(END_SCRIPT), numberOfKeys: 2 });
    client.defineCommand('experimentJoin', { lua: JOIN_SCRIPT, numberOfKeys: 1 });
    client.defineCommand('experimentCount', { lua: once(COUNT_SCRIPT), numberOfKeys: 2 });
    this.r = client as (Redis | Cluster) & Scripted;
  }

  private run<T>(command: () => Promise<T>): Promise<T> {
    return retryOnLoss(this.client, command);
  }

  private onceHead(): [string, string, number] {
    return [markKey(this.slot, writeId()), this.slot, WRITE_MARK_TTL_MS];
  }

  private async read(ids: string[]): Promise<Experiment[]> {
    const p = this.r.pipeline();
    for (const id of ids) p.hgetall(`${this.pre}xp:${id}`);
    const res = (await p.exec()) ?? [];
    const out: Experiment[] = [];
    ids.forEach((id, i) => {
      const [err, h] = res[i] as [Error | null, Record<string, string>];
      if (err) throw err;
      if (!h.doc) return;
      out.push({
        ...(JSON.parse(h.doc) as NewExperiment),
        id: Number(id),
        state: h.state as ExperimentState,
        startedAt: num(h.startedAt),
        stoppedAt: num(h.stoppedAt),
        rolledOut: h.rolledOut ?? null,
      });
    });
    return out;
  }

  async create(e: NewExperiment): Promise<Experiment> {
    const head = this.onceHead();
    const id = await this.run(() =>
      this.r.experimentCreate(...head, this.pre, JSON.stringify(e), JSON.stringify(valueKeys(e))),
    );
    return (await this.get(Number(id)))!;
  }

  async list(): Promise<Experiment[]> {
    const ids = await this.r.smembers(`${this.pre}xp:ids`);
    return (await this.read(ids)).sort((a, b) => b.id - a.id);
  }

  async get(id: number): Promise<Experiment | null> {
    return (await this.read([String(id)]))[0] ?? null;
  }

  async running(): Promise<Experiment[]> {
    const ids = await this.r.smembers(`${this.pre}xp:running`);
    return (await this.read(ids)).sort((a, b) => a.id - b.id);
  }

  async start(id: number, now: number): Promise<StartResult> {
    const head = this.onceHead();
    const [what, a, b] = await this.run(() => this.r.experimentStart(...head, this.pre, id, now));
    if (what === 'missing') return null;
    if (what === 'conflict') return { conflict: { experimentId: Number(a), value: b } };
    if (what === 'state') return { state: a as ExperimentState };
    return { experiment: (await this.get(id))! };
  }

  async end(
    id: number,
    to: 'stopped' | 'rolled-out',
    now: number,
    rolledOut: string | null,
  ): Promise<{ experiment: Experiment; ended: boolean } | null> {
    const head = this.onceHead();
    const what = await this.run(() =>
      this.r.experimentEnd(...head, this.pre, id, to, now, rolledOut ?? ''),
    );
    if (what === 'missing') return null;
    return { experiment: (await this.get(id))!, ended: what === 'ended' };
  }

  async join(experimentId: number, userId: string, group: string, now: number): Promise<string> {
    return this.run(() =>
      this.r.experimentJoin(this.slot, this.pre, experimentId, userId, group, dayOf(now)),
    );
  }

  async membership(experimentId: number, userId: string): Promise<Membership | null> {
    const [g, d] = await this.r.hmget(`${this.pre}xm:${experimentId}:${userId}`, 'g', 'd');
    return g === null ? null : { experimentId, group: g, day: Number(d) };
  }

  async memberships(userId: string): Promise<Membership[]> {
    const ids = (await this.r.smembers(`${this.pre}xu:${userId}`))
      .map(Number)
      .sort((a, b) => a - b);
    const out = await Promise.all(ids.map((id) => this.membership(id, userId)));
    return out.filter((m): m is Membership => m !== null);
  }

  async count(userId: string, ops: CountOp[], now: number): Promise<void> {
    if (ops.length === 0) return;
    const head = this.onceHead();
    await this.run(() =>
      this.r.experimentCount(...head, this.pre, userId, dayOf(now), JSON.stringify(ops)),
    );
  }

  async counters(experimentId: number): Promise<GroupCount[]> {
    const h = await this.r.hgetall(`${this.pre}xc:${experimentId}`);
    return Object.entries(h).map(([field, n]) => {
      const [group, day, counter] = field.split('|');
      return { group, day: Number(day), counter, n: Number(n) };
    });
  }
}
