import { dayOf, dayText } from '../console/events';
import { Experiment, MEAN_COUNTERS, isRate } from './model';
import {
  TestResult,
  meanInterval,
  playersForMeans,
  playersForRates,
  rateTest,
  welchTest,
  wilsonInterval,
} from './stats';
import type { GroupCount } from './store';

/** What a group's figures come to for one metric: a share (x of n) or a mean over n players. */
interface Sample {
  n: number;
  value: number | null;
  low: number | null;
  high: number | null;
  /** Rates: players who count towards the share. */
  x?: number;
  /** Means: the players' sample variance. */
  variance?: number;
}

type Totals = Map<string, number>;

/** A group's counters summed over the days up to `until`; cohorts only once day N has begun. */
function totals(rows: GroupCount[], until: number): Totals {
  const out: Totals = new Map();
  for (const r of rows) {
    if (r.day > until) continue;
    out.set(r.counter, (out.get(r.counter) ?? 0) + r.n);
    // The cohort of a join day counts towards day-N retention once its day N has begun.
    for (const n of [1, 7]) {
      if (r.counter === 'players' && r.day + n <= until) {
        out.set(`cohort${n}`, (out.get(`cohort${n}`) ?? 0) + r.n);
      }
    }
  }
  return out;
}

const get = (t: Totals, k: string) => t.get(k) ?? 0;

function rateSample(x: number, n: number): Sample {
  if (n === 0) return { n, x, value: null, low: null, high: null };
  return { n, x, value: x / n, ...wilsonInterval(x, n) };
}

function meanSample(sum: number, squares: number, n: number): Sample {
  if (n === 0) return { n, value: null, low: null, high: null, variance: 0 };
  const mean = sum / n;
  const variance = n > 1 ? Math.max(0, (squares - n * mean * mean) / (n - 1)) : 0;
  return { n, value: mean, variance, ...meanInterval(mean, variance, n) };
}

function sampleOf(e: Experiment, t: Totals): Sample {
  const { kind, level } = e.metric;
  if (kind === 'levelWinRate') return rateSample(get(t, `won:${level}`), get(t, `tried:${level}`));
  if (kind === 'day1Retention') return rateSample(get(t, 'back1'), get(t, 'cohort1'));
  if (kind === 'day7Retention') return rateSample(get(t, 'back7'), get(t, 'cohort7'));
  const c = MEAN_COUNTERS[kind];
  return meanSample(get(t, c), get(t, `sq:${c}`), get(t, 'players'));
}

/** The counters `sampleOf` reads for the experiment's goal. */
function metricCounters(e: Experiment): Set<string> {
  const { kind, level } = e.metric;
  if (kind === 'levelWinRate') return new Set([`won:${level}`, `tried:${level}`]);
  if (kind === 'day1Retention') return new Set(['back1', 'players']);
  if (kind === 'day7Retention') return new Set(['back7', 'players']);
  const c = MEAN_COUNTERS[kind];
  return new Set([c, `sq:${c}`, 'players']);
}

function compare(e: Experiment, a: Sample, b: Sample): TestResult {
  if (isRate(e.metric.kind)) return rateTest(a.x!, a.n, b.x!, b.n);
  return welchTest(a.value!, a.variance!, a.n, b.value!, b.variance!, b.n);
}

function needed(e: Experiment, a: Sample, b: Sample, alpha: number): number | null {
  const need = isRate(e.metric.kind)
    ? playersForRates(a.value!, b.value!, alpha)
    : playersForMeans(a.value! - b.value!, a.variance!, b.variance!, alpha);
  return need === null ? null : Math.ceil(need);
}

export interface Verdict {
  /** The group with the highest value of the goal metric, when two have one. */
  ahead: string | null;
  significant: boolean;
  /** The leader against the others, corrected for the number of comparisons. */
  pValue: number | null;
  /** Players each group needs to tell the leader from the runner-up at the effect seen. */
  playersNeeded: number | null;
  test: TestResult['test'] | null;
  /** ahead: significant; too-early: still short of the players needed; else no difference. */
  call: 'ahead' | 'too-early' | 'no-difference';
}

/** The leader against each other group; significant only when it beats every one. */
export function verdictOf(
  e: Experiment,
  samples: { name: string; sample: Sample }[],
  ended: boolean,
): Verdict {
  const rated = samples.filter((s) => s.sample.value !== null && s.sample.n > 0);
  const none: Verdict = {
    ahead: null,
    significant: false,
    pValue: null,
    playersNeeded: null,
    test: null,
    call: ended ? 'no-difference' : 'too-early',
  };
  if (rated.length < 2) return none;
  const sorted = [...rated].sort((a, b) => b.sample.value! - a.sample.value!);
  const [leader, runnerUp] = sorted;
  const others = sorted.slice(1);
  // Bonferroni: with k groups the leader is compared k - 1 times.
  const alpha = e.alpha / others.length;
  let pValue = 0;
  let test: TestResult['test'] | null = null;
  for (const o of others) {
    const r = compare(e, leader.sample, o.sample);
    pValue = Math.max(pValue, Math.min(1, r.pValue * others.length));
    test = r.test;
  }
  const significant = leader.sample.value! > runnerUp.sample.value! && pValue < e.alpha;
  const playersNeeded = needed(e, leader.sample, runnerUp.sample, alpha);
  const fewest = Math.min(leader.sample.n, runnerUp.sample.n);
  const call = significant
    ? 'ahead'
    : !ended && playersNeeded !== null && fewest < playersNeeded
      ? 'too-early'
      : 'no-difference';
  return {
    ahead: leader.sample.value! > runnerUp.sample.value! ? leader.name : null,
    significant,
    pValue,
    playersNeeded,
    test,
    call,
  };
}

const round = (v: number | null, places = 4) =>
  v === null ? null : Math.round(v * 10 ** places) / 10 ** places;

/** Everything the experiment's page shows, from its counters. */
export function experimentReport(e: Experiment, counts: GroupCount[], today: number) {
  const first = e.startedAt === null ? today : dayOf(e.startedAt);
  const last = e.stoppedAt === null ? today : Math.min(today, dayOf(e.stoppedAt));
  const byGroup = new Map(e.variants.map((v) => [v.name, [] as GroupCount[]]));
  for (const c of counts) byGroup.get(c.group)?.push(c);
  const samples: { name: string; sample: Sample }[] = [];
  const groups = e.variants.map((v) => {
    const rows = byGroup.get(v.name)!;
    const t = totals(rows, today);
    const sample = sampleOf(e, t);
    samples.push({ name: v.name, sample });
    const players = get(t, 'players');
    const perPlayer = (k: string) => round(players > 0 ? get(t, k) / players : null);
    const share = (x: number, n: number) => round(n > 0 ? x / n : null);
    const levels = [...t.keys()]
      .filter((k) => k.startsWith('starts:') || k.startsWith('players:'))
      .map((k) => Number(k.split(':')[1]));
    // The day series reads only the goal's counters: a group keeps some per level and day.
    const goal = rows.filter((r) => metricCounters(e).has(r.counter));
    const days = [];
    for (let d = first; d <= last && d - first < 400; d++) {
      days.push({ date: dayText(d), value: round(sampleOf(e, totals(goal, d)).value) });
    }
    return {
      name: v.name,
      percent: v.percent,
      players,
      metric: { value: round(sample.value), low: round(sample.low), high: round(sample.high) },
      funnel: [...new Set(levels)]
        .sort((a, b) => a - b)
        .map((level) => ({
          level,
          players: get(t, `players:${level}`),
          starts: get(t, `starts:${level}`),
          wins: get(t, `wins:${level}`),
          losses: get(t, `losses:${level}`),
          winRate: share(get(t, `won:${level}`), get(t, `tried:${level}`)),
        })),
      retention: {
        day1: share(get(t, 'back1'), get(t, 'cohort1')),
        day7: share(get(t, 'back7'), get(t, 'cohort7')),
      },
      perPlayer: {
        levelsCompleted: perPlayer('completed'),
        interstitials: perPlayer('inter'),
        rewardedVideos: perPlayer('rewarded'),
      },
      days,
    };
  });
  const ended = e.state === 'stopped' || e.state === 'rolled-out';
  const verdict = verdictOf(e, samples, ended);
  return { groups, verdict: { ...verdict, pValue: round(verdict.pValue, 6) } };
}
