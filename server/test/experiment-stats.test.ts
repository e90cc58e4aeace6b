import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import type { Experiment } from '../src/experiments/model';
import { verdictOf } from '../src/experiments/report';
import {
  fisherExactTest,
  playersForMeans,
  playersForRates,
  rateTest,
  twoProportionTest,
  welchPower,
  welchTest,
  wilsonInterval,
} from '../src/experiments/stats';

const close = (actual: number | null, expected: number, within: number, what: string) =>
  assert.ok(
    actual !== null && Math.abs(actual - expected) <= within,
    `${what}: ${actual} is not ${expected} ± ${within}`,
  );

function mean(xs: number[]) {
  return xs.reduce((a, b) => a + b, 0) / xs.length;
}
function variance(xs: number[]) {
  const m = mean(xs);
  return xs.reduce((a, b) => a + (b - m) ** 2, 0) / (xs.length - 1);
}

describe('the verdict statistics against published values', () => {
  it('Fisher, z, Welch, Wilson and sample size as the references give them', () => {
    // Fisher's tea tasting, [[3, 1], [1, 3]]: two-sided p = 0.4857.
    close(fisherExactTest(3, 4, 1, 4).pValue, 0.4857, 0.0001, 'tea tasting');
    // [[1, 9], [11, 3]] (R: fisher.test): p-value = 0.002759.
    close(fisherExactTest(1, 10, 11, 14).pValue, 0.002759, 0.000001, 'Fisher 1/10 vs 11/14');
    // R: prop.test(c(15, 25), c(50, 50), correct = FALSE): X-squared = 4.1667, p = 0.04123.
    const z = twoProportionTest(15, 50, 25, 50);
    close(z.statistic! ** 2, 4.1667, 0.0001, 'z squared');
    close(z.pValue, 0.04123, 0.00001, 'two-proportion p');
    // R: t.test(extra ~ group, data = sleep): t = -1.8608, df = 17.776, p-value = 0.07939.
    const g1 = [0.7, -1.6, -0.2, -1.2, -0.1, 3.4, 3.7, 0.8, 0.0, 2.0];
    const g2 = [1.9, 0.8, 1.1, 0.1, -0.1, 4.4, 5.5, 1.6, 4.6, 3.4];
    const w = welchTest(mean(g1), variance(g1), 10, mean(g2), variance(g2), 10);
    close(w.statistic, -1.8608, 0.0001, 'Welch t');
    close(w.df, 17.776, 0.001, 'Welch df');
    close(w.pValue, 0.07939, 0.00001, 'Welch p');
    // Newcombe (1998): 81 of 263, Wilson score interval 0.2553 to 0.3662; 0 of 10, 0 to 0.2775.
    const wi = wilsonInterval(81, 263);
    close(wi.low, 0.2553, 0.0001, 'Wilson low');
    close(wi.high, 0.3662, 0.0001, 'Wilson high');
    close(wilsonInterval(0, 10).high, 0.2775, 0.0001, 'Wilson high of 0/10');
    // R: power.prop.test(p1 = .50, p2 = .75, power = .90): n = 76.65, found by a root search
    // to a loose tolerance; the same formula in closed form gives 76.71.
    close(playersForRates(0.5, 0.75, 0.05, 0.9), 76.65, 0.1, 'players needed');
  });

  it("players needed for Welch's test as R's power.t.test gives them", () => {
    // R: power.t.test(delta = d, sd = s, power = p, sig.level = a)$n; R's root search stops
    // within about 1e-4.
    const cases = [
      { delta: 1, sd: 1, power: 0.8, alpha: 0.05, n: 16.71477 },
      { delta: 1, sd: 1, power: 0.9, alpha: 0.05, n: 22.0211 },
      { delta: 0.5, sd: 1, power: 0.8, alpha: 0.05, n: 63.76576 },
    ];
    for (const c of cases) {
      const n = playersForMeans(c.delta, c.sd ** 2, c.sd ** 2, c.alpha, c.power);
      close(n, c.n, 0.001, `delta ${c.delta}, power ${c.power}`);
    }
    // R: power.t.test(n = 20, delta = 1): power = 0.8689528.
    close(welchPower(20, 1, 1, 1, 0.05), 0.8689528, 1e-6, 'power at n = 20');
    // The verdict on a mean asks each group for the whole players that reach it: 17 at delta 1,
    // sd 1, while the experiment is short of them.
    const means = (name: string, value: number) => ({
      name,
      sample: { n: 8, value, variance: 1, low: null, high: null },
    });
    const early = verdictOf(experiment('interstitials'), [means('A', 1), means('B', 2)], false);
    assert.deepEqual([early.playersNeeded, early.call], [17, 'too-early']);
    // No difference, or no spread to measure it against: no number to give.
    assert.equal(playersForMeans(0, 1, 1, 0.05), null);
    assert.equal(playersForMeans(1, 0, 0, 0.05), null);
  });

  it('takes Fisher for small counts and the z-test for large ones', () => {
    assert.equal(rateTest(3, 4, 1, 4).test, 'fisher exact');
    assert.equal(rateTest(150, 500, 250, 500).test, 'two-proportion z');
  });
});

/** A seeded generator, so the simulations are the same on every run. */
function seeded(seed: number): () => number {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = s;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const experiment = (kind: Experiment['metric']['kind']): Experiment => ({
  id: 1,
  name: 'A/A',
  appId: 1,
  variants: [
    { name: 'A', percent: 50, values: {} },
    { name: 'B', percent: 50, values: {} },
  ],
  metric: { kind, level: 3 },
  alpha: 0.05,
  newPlayersOnly: false,
  state: 'running',
  createdAt: 0,
  who: 'test',
  startedAt: 0,
  stoppedAt: null,
  rolledOut: null,
});

describe('A/A experiments', () => {
  it('are called significant about as often as the level allows', () => {
    const rnd = seeded(20270102);
    const e = experiment('levelWinRate');
    let significant = 0;
    for (let run = 0; run < 200; run++) {
      const samples = ['A', 'B'].map((name) => {
        const n = 200 + Math.floor(rnd() * 200);
        let x = 0;
        for (let i = 0; i < n; i++) if (rnd() < 0.5) x++;
        return { name, sample: { n, x, value: x / n, low: null, high: null } };
      });
      if (verdictOf(e, samples, false).significant) significant++;
    }
    // Of 200 tests at 5 %, the count called significant is Binomial(200, 0.05): mean 10; it
    // exceeds 19 with a chance under 0.5 %. Far fewer than expected means a test too timid.
    assert.ok(significant >= 2 && significant <= 19, `${significant} of 200 called significant`);
  });
});
