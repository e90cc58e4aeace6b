/**
 * The studio console's pages on a big store: 100 000 players and 10 million log rows over 30 days
 * on SQLite, then each page's API call timed over HTTP against the real server. The data goes in
 * through the console's own counting code and the engine's tables in large transactions, so the
 * set-up takes a minute or two rather than hours of protocol traffic. Not part of the tests.
 *
 *   node dist/bench/console.js [--players N] [--logs M] [--runs R] [--keep DIR]
 */
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import Database from 'better-sqlite3';
import { SERVER_ROOT, loadGameConfig } from '../src/config';
import { DAY_MS, dayText, factOf, sessionSeconds } from '../src/console/events';
import { SqliteConsoleStore } from '../src/console/sqlite-store';
import type { Logger } from '../src/log';
import { startServer } from '../src/server';
import { SqliteStorage } from '../src/storage/sqlite';
import { sortKey } from '../src/storage/types';
import { Samples, elapsedMs } from './stats';

function arg(name: string, def: number): number {
  const i = process.argv.indexOf(`--${name}`);
  const v = i >= 0 ? Number(process.argv[i + 1]) : def;
  if (!Number.isInteger(v) || v <= 0) throw new Error(`bad --${name}`);
  return v;
}

const PLAYERS = arg('players', 100000);
const LOGS = arg('logs', 10000000);
const RUNS = arg('runs', 20);
const DAYS = 30;
const APP = 1;
const TOKEN = 'bench-console-token';
const quiet: Logger = { info: () => {}, warn: () => {}, error: (m) => console.error(m) };

/** Deterministic, so two runs build the same store. */
function random(seed: number) {
  let s = seed >>> 0;
  return () => {
    s = (Math.imul(s, 1664525) + 1013904223) >>> 0;
    return s / 4294967296;
  };
}

const userId = (i: number) => `p${String(i).padStart(7, '0')}`;

async function build(dir: string, today: number) {
  const first = today - DAYS + 1;
  const rnd = random(42);
  const t0 = process.hrtime.bigint();

  // Players and their scores through the engine itself.
  const engine = new SqliteStorage(path.join(dir, 'towerhero.sqlite'));
  const device = {
    platform: 4,
    version: 3,
    timeZone: 'UTC',
    advertId: null,
    packageName: 'bench',
    launchCount: 1,
    remoteConfigId: 0,
  };
  const created: number[] = [];
  for (let i = 0; i < PLAYERS; i++) {
    const day = first + Math.floor(rnd() * DAYS);
    created.push(day);
    await engine.createUser(
      { id: userId(i), appId: APP, createdAt: day * DAY_MS + 3600000 },
      device,
    );
    const score = Math.floor(rnd() * 100000);
    await engine.updateProperties(
      userId(i),
      [
        { key: 'name', value: `Player ${i}` },
        { key: 'score', value: String(score), operator: 'best', order: 'desc' },
      ],
      [
        {
          board: { appId: APP, boardId: 1, season: 'all' },
          operator: 'best',
          key: sortKey('desc', score),
        },
      ],
      64,
    );
  }
  await engine.close();
  console.log(`  players and boards: ${(elapsedMs(t0) / 1000).toFixed(1)} s`);

  // Raw log rows straight into the engine's table, and the console's counters through its own code.
  const raw = new Database(path.join(dir, 'towerhero.sqlite'));
  raw.pragma('journal_mode = WAL');
  raw.pragma('synchronous = OFF');
  const insert = raw.prepare('INSERT INTO logs (user_id, app_id, at, fields) VALUES (?, ?, ?, ?)');
  const store = new SqliteConsoleStore(path.join(dir, 'console.sqlite'));
  const perPlayer = Math.floor(LOGS / PLAYERS);
  let written = 0;
  let sessionNo = 0;
  const BATCH = 500;
  for (let start = 0; start < PLAYERS; start += BATCH) {
    const rawRows: [string, number, string][] = [];
    store.batch(() => {
      for (let i = start; i < Math.min(PLAYERS, start + BATCH); i++) {
        const user = userId(i);
        let day = created[i];
        let at = day * DAY_MS + 3600000;
        store.seenSync(user, APP, at, true);
        let level = 1;
        let n = 0;
        let sessionLen = 0;
        const quota = i === PLAYERS - 1 ? LOGS - written : perPlayer;
        const log = (fields: Record<string, string>) => {
          rawRows.push([user, at, JSON.stringify(fields)]);
          const fact = factOf(fields);
          if (fact) store.factSync(user, fact, at);
          n++;
          at += 20000;
          sessionLen += 20;
        };
        const endSession = () => {
          if (sessionLen === 0) return;
          store.sessionSync(user, `s${sessionNo++}`, sessionSeconds(sessionLen), sessionLen, 1, at);
          sessionLen = 0;
        };
        while (n < quota) {
          log({ level: String(level), state: 'PLAY', event: 'log_play' });
          if (n >= quota) break;
          // Harder levels lose more often; level 17 is the wall.
          const won = rnd() < 0.92 - level * 0.008 - (level === 17 ? 0.4 : 0);
          log({ level: String(level), state: won ? 'WIN' : 'LOSE', event: 'log_play' });
          if (n < quota && rnd() < 0.3) {
            const type = won ? 'INTERSTITIAL' : 'REWARDED';
            log({
              type,
              state: 'SHOW',
              placement: 'mainscene',
              level: String(level),
              event: 'log_ads',
            });
            if (n < quota && !won) {
              log({
                type,
                state: rnd() < 0.85 ? 'COMPLETE' : 'FAIL',
                placement: 'mainscene',
                event: 'log_ads',
              });
            }
            if (n < quota)
              log({
                source: 'max',
                revenue: (rnd() * 0.02).toFixed(5),
                currency: 'USD',
                event: 'ad_revenue',
              });
          }
          if (won) level++;
          // Now and then the player puts the phone down and comes back a day or two later.
          if (rnd() < 0.06) {
            endSession();
            if (day < today && rnd() < 0.5) {
              day = Math.min(today, day + 1 + Math.floor(rnd() * 2));
              at = Math.max(at, day * DAY_MS + 3600000 + Math.floor(rnd() * 36000000));
              store.seenSync(user, APP, at, false);
            }
          }
        }
        endSession();
        written += n;
      }
    });
    raw.transaction(() => {
      for (const [user, at, fields] of rawRows) insert.run(user, APP, at, fields);
    })();
    if ((start / BATCH) % 40 === 0) {
      process.stdout.write(`\r  logs: ${written.toLocaleString('en-US')} rows`);
    }
  }
  raw.close();
  await store.close();
  console.log(
    `\r  logs: ${written.toLocaleString('en-US')} rows, ${(elapsedMs(t0) / 1000).toFixed(1)} s in all`,
  );
}

async function main() {
  const keep = process.argv.indexOf('--keep');
  const dir =
    keep >= 0
      ? path.resolve(process.argv[keep + 1])
      : fs.mkdtempSync(path.join(os.tmpdir(), 'th-bench-console-'));
  const today = Math.floor(Date.now() / DAY_MS);
  console.log(
    `[console] ${PLAYERS.toLocaleString('en-US')} players, ${LOGS.toLocaleString('en-US')} log rows, ${DAYS} days, SQLite in ${dir}`,
  );
  if (!fs.existsSync(path.join(dir, 'console.sqlite'))) await build(dir, today);
  for (const f of ['towerhero.sqlite', 'console.sqlite']) {
    console.log(`  ${f}: ${(fs.statSync(path.join(dir, f)).size / 1e6).toFixed(0)} MB`);
  }

  const server = await startServer({
    config: loadGameConfig(path.join(SERVER_ROOT, 'config', 'server.json')),
    host: '127.0.0.1',
    port: 0,
    dataDir: dir,
    remoteConfigFile: path.join(SERVER_ROOT, 'config', 'remote-config.json'),
    consoleToken: TOKEN,
    log: quiet,
  });
  try {
    const login = await fetch(`${server.url}/console/api/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: TOKEN }),
    });
    const cookie = (login.headers.get('set-cookie') ?? '').split(';')[0];
    const from = dayText(today - DAYS + 1);
    const to = dayText(today);
    const week = dayText(today - 6);
    const pages: [string, string][] = [
      ['overview, 30 days', `overview?from=${from}&to=${to}`],
      ['level funnel, 30 days', `funnel?from=${from}&to=${to}`],
      ['level funnel, last 7 days', `funnel?from=${week}&to=${to}`],
      ['ads, 30 days', `ads?from=${from}&to=${to}`],
      ['leaderboards, top 10', 'leaderboards?top=10'],
      [
        'player rank and neighbours',
        `leaderboards/1/players/${userId(Math.min(4711, PLAYERS - 1))}?around=5`,
      ],
      ['player', `players/${userId(Math.min(4711, PLAYERS - 1))}`],
      ['remote configuration', 'remote-config'],
    ];
    let funnel: { level: number; players: number }[] = [];
    for (const [label, p] of pages) {
      const lat = new Samples();
      for (let i = 0; i < RUNS; i++) {
        const t = process.hrtime.bigint();
        const res = await fetch(`${server.url}/console/api/${p}`, { headers: { Cookie: cookie } });
        const body = await res.json();
        lat.add(elapsedMs(t));
        if (res.status !== 200) throw new Error(`${p}: ${res.status} ${JSON.stringify(body)}`);
        if (p.startsWith('funnel') && i === 0 && p.includes(from)) funnel = body as typeof funnel;
      }
      console.log(`  ${label.padEnd(30)} ${lat.summary()}`);
    }

    // Distinct players straight from the raw rows, for comparison and as a check: for the level
    // that about half the players started, over the 30 days and over the last 7.
    const raw = new Database(path.join(dir, 'towerhero.sqlite'), { readonly: true });
    const count = raw.prepare(
      `SELECT COUNT(DISTINCT user_id) AS n FROM logs WHERE at >= ? AND at < ?
         AND json_extract(fields, '$.event') = 'log_play'
         AND json_extract(fields, '$.state') = 'PLAY'
         AND json_extract(fields, '$.level') = ?`,
    );
    const level = funnel.reduce((a, b) =>
      Math.abs(b.players - PLAYERS / 2) < Math.abs(a.players - PLAYERS / 2) ? b : a,
    ).level;
    const checks = [
      ['30 days', today - DAYS + 1, `funnel?from=${from}&to=${to}`],
      ['7 days', today - 6, `funnel?from=${week}&to=${to}`],
    ] as const;
    // Both answers first: the raw counts take long enough for an idle connection to be closed.
    const answers: (number | undefined)[] = [];
    for (const [, , q] of checks) {
      const res = await fetch(`${server.url}/console/api/${q}`, { headers: { Cookie: cookie } });
      answers.push(((await res.json()) as typeof funnel).find((r) => r.level === level)?.players);
    }
    checks.forEach(([label, fromDay], i) => {
      const t = process.hrtime.bigint();
      const row = count.get(fromDay * DAY_MS, (today + 1) * DAY_MS, String(level)) as { n: number };
      const rawMs = elapsedMs(t);
      const mine = answers[i];
      console.log(
        `  level ${level}, ${label}: ${row.n} players counted from raw logs in ${(rawMs / 1000).toFixed(1)} s; ` +
          `console ${mine}${row.n === mine ? ' (same)' : ' (DIFFERENT)'}`,
      );
      if (row.n !== mine) process.exitCode = 1;
    });
    console.log(`  levels in the funnel: ${funnel.length}`);
    raw.close();
  } finally {
    await server.close();
    if (keep < 0) fs.rmSync(dir, { recursive: true, force: true });
  }
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
