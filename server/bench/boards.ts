/**
 * One leaderboard of many players through each storage engine, next to the raw Redis commands on
 * the same Redis in the same run: writes (property + board), my-rank (the player's rank and the
 * window of two above and two below it, as "my_rank" reads them) and the top-10 page. Latencies are
 * of the storage calls, one at a time, so they are what the server spends on each, not queueing;
 * writes are also run 50 in flight for throughput. Bounded by fixed counts.
 *
 *   node dist/bench/boards.js [--users N] [--ops K]          (REDIS_URL: also Redis)
 */
import crypto from 'node:crypto';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import Database from 'better-sqlite3';
import { Redis } from 'ioredis';
import { RedisStorage, redisBoardKey } from '../src/storage/redis';
import { SqliteStorage } from '../src/storage/sqlite';
import { BoardKey, Storage, sortKey } from '../src/storage/types';
import { Samples, elapsedMs, pool } from './stats';

function arg(name: string, def: number, max: number): number {
  const i = process.argv.indexOf(`--${name}`);
  const v = i >= 0 ? Number(process.argv[i + 1]) : def;
  if (!Number.isInteger(v) || v <= 0) throw new Error(`bad --${name}`);
  return Math.min(v, max);
}

const USERS = arg('users', 100000, 2000000);
const OPS = arg('ops', 20000, 500000);

const board: BoardKey = { appId: 1, boardId: 1, season: 'all' };
const idOf = (i: number) => `u${String(i).padStart(8, '0')}`;
const pick = () => idOf(Math.floor(Math.random() * USERS));
const score = () => Math.floor(Math.random() * 1e7);

const rows: string[] = [];
function report(label: string, n: number, wallMs: number, lat: Samples | null) {
  const f = (v: number) => v.toFixed(3).padStart(7);
  const perS = String(Math.round(n / (wallMs / 1000))).padStart(8);
  const lats = lat
    ? `${f(lat.percentile(50))} | ${f(lat.percentile(99))} | ${f(lat.percentile(100))}`
    : `${' '.repeat(7)} | ${' '.repeat(7)} | ${' '.repeat(7)}`;
  rows.push(`| ${label.padEnd(44)} | ${perS} | ${lats} |`);
}

async function timed(label: string, n: number, op: () => Promise<unknown>, width = 1) {
  const lat = new Samples();
  const start = process.hrtime.bigint();
  await pool(
    Array.from({ length: n }, () => async () => {
      const t = process.hrtime.bigint();
      await op();
      lat.add(elapsedMs(t));
    }),
    width,
  );
  report(label, n, elapsedMs(start), width === 1 ? lat : null);
}

const myRank = (storage: Storage, id: string) => storage.aroundRank(board, id, 2, 2);

async function engine(label: string, storage: Storage) {
  const write = (id: string) =>
    storage.updateProperties(
      id,
      [{ key: 'score', value: String(score()), operator: 'best', order: 'desc' }],
      [{ board, operator: 'best', key: sortKey('desc', score()) }],
      64,
    );
  await timed(`${label}: write, one at a time`, OPS, () => write(pick()));
  await timed(`${label}: write, 50 in flight (ops/s)`, OPS, () => write(pick()), 50);
  await timed(`${label}: my-rank (rank + window of 5)`, OPS, () => myRank(storage, pick()));
  await timed(`${label}: top-10 page`, OPS, () => storage.rangeByRank(board, 1, 10));
  await timed(`${label}: total (count)`, OPS, () => storage.count(board));
}

/** Fills the tables in bulk, as a board that grew over months would look. */
function seedSqlite(file: string) {
  const db = new Database(file);
  new SqliteStorage(file).close();
  db.pragma('journal_mode = WAL');
  const user = db.prepare(
    'INSERT INTO users (id, app_id, created_at, last_seen) VALUES (?, 1, 0, 0)',
  );
  const prop = db.prepare("INSERT INTO properties (user_id, key, value) VALUES (?, 'score', ?)");
  const row = db.prepare(
    "INSERT INTO scores (app_id, board_id, season, user_id, sort_key) VALUES (1, 1, 'all', ?, ?)",
  );
  db.transaction(() => {
    for (let i = 0; i < USERS; i++) {
      const s = score();
      user.run(idOf(i));
      prop.run(idOf(i), String(s));
      row.run(idOf(i), -s);
    }
  })();
  db.close();
}

async function seedRedis(redis: Redis, key: string) {
  for (let i = 0; i < USERS; i += 10000) {
    const args: (string | number)[] = [];
    for (let j = i; j < Math.min(USERS, i + 10000); j++) args.push(-score(), idOf(j));
    await redis.zadd(key, ...args);
  }
}

async function main() {
  const machine = `${os.cpus().length} cores, node ${process.version}, load ${os.loadavg()[0].toFixed(1)}`;
  console.log(`\n[boards] one board of ${USERS} players, ${OPS} ops per line (${machine})`);
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-boards-'));
  const file = path.join(dir, 'bench.sqlite');
  try {
    let t = process.hrtime.bigint();
    seedSqlite(file);
    report('sqlite: seed the tables (players)', USERS, elapsedMs(t), null);
    t = process.hrtime.bigint();
    const sqlite = new SqliteStorage(file);
    const openMs = elapsedMs(t);
    report('sqlite: open, rank index rebuilt (players)', USERS, openMs, null);
    await engine('sqlite', sqlite);
    await sqlite.close();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  if (!process.env.REDIS_URL) {
    rows.push('| redis: skipped (REDIS_URL not set) |');
  } else {
    const prefix = `bench${crypto.randomBytes(3).toString('hex')}:`;
    const client = new Redis(process.env.REDIS_URL);
    try {
      const key = redisBoardKey(prefix, board);
      let t = process.hrtime.bigint();
      await seedRedis(client, key);
      report('redis: seed the sorted set (players)', USERS, elapsedMs(t), null);
      await engine('redis', new RedisStorage(client, prefix));
      // The same board with scores as they are, highest first: the reference rank command.
      const raw = `${prefix}raw`;
      t = process.hrtime.bigint();
      await seedRedis(client, raw);
      await timed('raw ZREVRANK (ioredis)', OPS, () => client.zrevrank(raw, pick()));
      await timed('raw ZREVRANGE 0 9 WITHSCORES (ioredis)', OPS, () =>
        client.zrevrange(raw, 0, 9, 'WITHSCORES'),
      );
      await timed('raw ZADD (ioredis)', OPS, () => client.zadd(raw, score(), pick()));
      await client.del(key, raw);
      const left = await client.keys(`${prefix}*`);
      if (left.length > 0) await client.del(...left);
    } finally {
      client.disconnect();
    }
  }
  console.log(
    `| ${'ms per op, one at a time'.padEnd(44)} |    ops/s |     p50 |     p99 |     max |`,
  );
  console.log(`|${'-'.repeat(46)}|----------|---------|---------|---------|`);
  for (const r of rows) console.log(r);
}

main().then(
  () => process.exit(0),
  (err: Error) => {
    console.error(`[boards] failed: ${err.stack}`);
    process.exit(1);
  },
);
