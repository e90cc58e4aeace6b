import type { BoardConfig, GameConfig } from '../config';
import { seasonAt } from '../season';
import { BoardKey, Storage, scoreOf } from '../storage/types';
import { dayText } from './events';
import type { ConsoleStore } from './store';

/** The figures behind each page, read from counters; nothing here walks raw records. */

function ratio(n: number, d: number): number | null {
  return d > 0 ? Math.round((n / d) * 10000) / 10000 : null;
}

/** The lower median of a histogram of whole seconds. */
export function median(hist: Map<number, number>): number | null {
  const total = [...hist.values()].reduce((a, b) => a + b, 0);
  if (total === 0) return null;
  const half = Math.ceil(total / 2);
  let seen = 0;
  for (const s of [...hist.keys()].sort((a, b) => a - b)) {
    seen += hist.get(s)!;
    if (seen >= half) return s;
  }
  return null;
}

export async function overview(store: ConsoleStore, from: number, to: number, today: number) {
  const counters = new Map((await store.days(from, to)).map((d) => [d.day, d]));
  const days = [];
  const sum = { newPlayers: 0, sessions: 0, cohort1: 0, back1: 0, cohort7: 0, back7: 0 };
  for (let day = from; day <= to; day++) {
    const c = counters.get(day);
    const newPlayers = c?.newPlayers ?? 0;
    const active = c?.activePlayers ?? 0;
    const back1 = c?.back1 ?? 0;
    const back7 = c?.back7 ?? 0;
    // A cohort's day-N figure exists once day N has begun.
    const has1 = day + 1 <= today;
    const has7 = day + 7 <= today;
    days.push({
      date: dayText(day),
      players: active,
      newPlayers,
      returningPlayers: active - newPlayers,
      sessions: (c?.newSessions ?? 0) + (c?.returningSessions ?? 0),
      newSessions: c?.newSessions ?? 0,
      returningSessions: c?.returningSessions ?? 0,
      day1Retention: has1 ? ratio(back1, newPlayers) : null,
      day7Retention: has7 ? ratio(back7, newPlayers) : null,
    });
    sum.newPlayers += newPlayers;
    sum.sessions += (c?.newSessions ?? 0) + (c?.returningSessions ?? 0);
    if (has1) {
      sum.cohort1 += newPlayers;
      sum.back1 += back1;
    }
    if (has7) {
      sum.cohort7 += newPlayers;
      sum.back7 += back7;
    }
  }
  return {
    from: dayText(from),
    to: dayText(to),
    days,
    totals: {
      newPlayers: sum.newPlayers,
      sessions: sum.sessions,
      day1Retention: ratio(sum.back1, sum.cohort1),
      day7Retention: ratio(sum.back7, sum.cohort7),
      medianSessionSeconds: median(await store.sessionLengths(from, to)),
    },
  };
}

export async function funnel(store: ConsoleStore, from: number, to: number) {
  const rows = await store.levels(from, to);
  const anyLevel = rows.find((r) => r.level === 0)?.players ?? 0;
  return rows
    .filter((r) => r.level > 0)
    .map((r) => ({
      level: r.level,
      players: r.players,
      starts: r.starts,
      wins: r.wins,
      losses: r.losses,
      winRate: ratio(r.wins, r.starts),
      share: ratio(r.players, anyLevel),
    }));
}

export async function ads(store: ConsoleStore, from: number, to: number) {
  const byKey = new Map<string, { date: string; type: string; placement: string } & Counts>();
  for (const c of await store.ads(from, to)) {
    const key = `${c.day}|${c.type}|${c.placement}`;
    let row = byKey.get(key);
    if (!row) {
      row = { date: dayText(c.day), type: c.type, placement: c.placement, ...zero() };
      byKey.set(key, row);
    }
    add(row, c.state, c.n);
  }
  const rows = [...byKey.values()].sort(
    (a, b) =>
      a.date.localeCompare(b.date) ||
      a.type.localeCompare(b.type) ||
      a.placement.localeCompare(b.placement),
  );
  const revenue = (await store.revenue(from, to))
    .map((r) => ({
      date: dayText(r.day),
      currency: r.currency,
      revenue: r.micros / 1e6,
      impressions: r.n,
    }))
    .sort((a, b) => a.date.localeCompare(b.date) || a.currency.localeCompare(b.currency));
  return { from: dayText(from), to: dayText(to), rows, revenue };
}

interface Counts {
  shows: number;
  completions: number;
  failures: number;
}

function zero(): Counts {
  return { shows: 0, completions: 0, failures: 0 };
}

function add(c: Counts, state: string, n: number) {
  if (state === 'SHOW') c.shows += n;
  else if (state === 'COMPLETE') c.completions += n;
  else if (state === 'FAIL') c.failures += n;
}

export function resetText(b: BoardConfig): string {
  if (b.reset === undefined) return 'never';
  return typeof b.reset === 'string' ? b.reset : `every ${b.reset.everySeconds} s`;
}

export class Boards {
  constructor(
    private readonly cfg: GameConfig,
    private readonly storage: Storage,
  ) {}

  board(id: number): BoardConfig | undefined {
    return this.cfg.leaderboards.find((b) => b.id === id);
  }

  key(b: BoardConfig, appId: number, now: number): BoardKey {
    return { appId, boardId: b.id, season: seasonAt(b.reset, now).id };
  }

  private async entries(b: BoardConfig, list: { userId: string; key: number; rank: number }[]) {
    const props = await this.storage.getProperties(
      list.map((e) => e.userId),
      ['name'],
    );
    return list.map((e) => ({
      rank: e.rank,
      userId: e.userId,
      name: props.get(e.userId)?.name ?? null,
      score: scoreOf(b.order, e.key),
    }));
  }

  async top(appId: number, n: number, now: number) {
    return Promise.all(
      this.cfg.leaderboards.map(async (b) => {
        const key = this.key(b, appId, now);
        const [total, list] = await Promise.all([
          this.storage.count(key),
          this.storage.rangeByRank(key, 1, n),
        ]);
        return {
          id: b.id,
          property: b.property,
          order: b.order,
          operator: b.operator,
          reset: resetText(b),
          season: key.season,
          total,
          top: await this.entries(b, list),
        };
      }),
    );
  }

  /** A player's place and the players around it. */
  async around(b: BoardConfig, appId: number, userId: string, n: number, now: number) {
    const key = this.key(b, appId, now);
    const [me, total] = await Promise.all([
      this.storage.rankOf(key, userId),
      this.storage.count(key),
    ]);
    const list = me
      ? await this.storage.rangeByRank(key, Math.max(1, me.rank - n), me.rank + n)
      : [];
    return {
      id: b.id,
      season: key.season,
      total,
      userId,
      rank: me?.rank ?? 0,
      score: me ? scoreOf(b.order, me.key) : null,
      entries: await this.entries(b, list),
    };
  }
}
