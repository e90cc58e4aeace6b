/**
 * Leaderboard writes and rank reads through each storage engine, next to the raw Redis commands
 * they rest on (ZADD, ZRANK) on the same Redis in the same run. Bounded by a fixed op count.
 *
 *   node dist/bench/boards.js [--users N] [--ops K] [--width W]   (REDIS_URL: also Redis)
 */
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { Redis } from 'ioredis';
import { RedisStorage } from '../src/storage/redis';
import { SqliteStorage } from '../src/storage/sqlite';
import { BoardKey, Storage, sortKey } from '../src/storage/types';
import { Samples, elapsedMs, pool } from './stats';

function arg(name: string, def: number): number {
  const i = process.argv.indexOf(`--${name}`);
  const v = i >= 0 ? Number(process.argv[i + 1]) : def;
  if (!Number.isInteger(v) || v <= 0) throw new Error(`bad --${name}`);
  return v;
}

const USERS = Math.min(arg('users', 10000), 200000);
const OPS = Math.min(arg('ops', 20000), 500000);
const WIDTH = Math.min(arg('width', 50), 1000);

const board: BoardKey = { appId: 1, boardId: 1, season: 'all' };
const ids = Array.from({ length: USERS }, (_, i) => `u${String(i).padStart(8, '0')}`);
const pick = () => ids[Math.floor(Math.random() * USERS)];
const score = () => Math.floor(Math.random() * 1e6);

async function timed(label: string, n: number, op: () => Promise<unknown>): Promise<void> {
  const lat = new Samples();
  const start = process.hrtime.bigint();
  await pool(
    Array.from({ length: n }, () => async () => {
      const t = process.hrtime.bigint();
      await op();
      lat.add(elapsedMs(t));
    }),
    WIDTH,
  );
  const wall = elapsedMs(start);
  console.log(
    `  ${label.padEnd(34)} ${String(Math.round(n / (wall / 1000))).padStart(7)} ops/s  ${lat.summary()}`,
  );
}

async function engine(label: string, storage: Storage): Promise<void> {
  console.log(`\n[boards] ${label}: ${USERS} players, ${OPS} ops each, ${WIDTH} in flight`);
  const write = (id: string) =>
    storage.updateProperties(
      id,
      [{ key: 'score', value: String(score()), operator: 'best', order: 'desc' }],
      [{ board, operator: 'best', key: sortKey('desc', score()) }],
      64,
    );
  // Seed every player once so that reads hit a full board.
  await pool(
    ids.map((id) => () => write(id)),
    WIDTH,
  );
  await timed('write (property + board, best)', OPS, () => write(pick()));
  await timed('rank read', OPS, () => storage.rankOf(board, pick()));
  await timed('top-10 page', OPS, () => storage.rangeByRank(board, 1, 10));
}

async function raw(redis: Redis, prefix: string): Promise<void> {
  const key = `${prefix}raw`;
  console.log(`\n[boards] raw Redis commands (ioredis), same players and op count`);
  await pool(
    ids.map((id) => () => redis.zadd(key, score(), id)),
    WIDTH,
  );
  await timed('ZADD', OPS, () => redis.zadd(key, score(), pick()));
  await timed('MULTI ZADD LT + HSET', OPS, () =>
    redis.multi().zadd(key, 'LT', -score(), pick()).hset(`${key}:h`, 'score', '1').exec(),
  );
  await timed('ZRANK', OPS, () => redis.zrank(key, pick()));
  await timed('ZRANGE 0 9 WITHSCORES', OPS, () => redis.zrange(key, 0, 9, 'WITHSCORES'));
  await redis.del(key, `${key}:h`);
}

async function main() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-boards-'));
  const sqlite = new SqliteStorage(path.join(dir, 'bench.sqlite'));
  // Scores need players: the embedded engine enforces that.
  for (const id of ids)
    await sqlite.createUser(
      { id, appId: 1, createdAt: 0 },
      {
        platform: 4,
        version: 1,
        timeZone: null,
        advertId: null,
        packageName: null,
        launchCount: 1,
        remoteConfigId: 0,
      },
    );
  try {
    await engine('sqlite', sqlite);
  } finally {
    await sqlite.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
  if (!process.env.REDIS_URL) {
    console.log('\n[boards] redis: skipped (REDIS_URL not set)');
    return;
  }
  const prefix = `bench${crypto.randomBytes(3).toString('hex')}:`;
  const client = new Redis(process.env.REDIS_URL);
  try {
    await engine('redis', new RedisStorage(client, prefix));
    await raw(client, prefix);
    const keys = await client.keys(`${prefix}*`);
    if (keys.length > 0) await client.del(...keys);
  } finally {
    client.disconnect();
  }
}

main().then(
  () => process.exit(0),
  (err: Error) => {
    console.error(`[boards] failed: ${err.stack}`);
    process.exit(1);
  },
);
