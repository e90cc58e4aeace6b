import chisquarePdf from '@stdlib/stats-base-dists-chisquare-pdf';
import chisquareQuantile from '@stdlib/stats-base-dists-chisquare-quantile';
import hypergeometricPmf from '@stdlib/stats-base-dists-hypergeometric-pmf';
import normalCdf from '@stdlib/stats-base-dists-normal-cdf';
import normalQuantile from '@stdlib/stats-base-dists-normal-quantile';
import tCdf from '@stdlib/stats-base-dists-t-cdf';
import tQuantile from '@stdlib/stats-base-dists-t-quantile';

/*
 * The tests behind an experiment's verdict. The distributions are stdlib's; what is written here
 * is only how the tests put them together, each as the textbooks state it, and the noncentral t's
 * tail (which stdlib does not have) as an integral over its chi-square.
 */

const z = (p: number) => normalQuantile(p, 0, 1);

export interface TestResult {
  test: 'two-proportion z' | 'fisher exact' | 'welch t';
  statistic: number | null;
  pValue: number;
}

/** Two-sided two-proportion z-test with the pooled variance (no continuity correction). */
export function twoProportionTest(x1: number, n1: number, x2: number, n2: number): TestResult {
  const pooled = (x1 + x2) / (n1 + n2);
  const se = Math.sqrt(pooled * (1 - pooled) * (1 / n1 + 1 / n2));
  if (!(se > 0)) return { test: 'two-proportion z', statistic: null, pValue: 1 };
  const stat = (x1 / n1 - x2 / n2) / se;
  return {
    test: 'two-proportion z',
    statistic: stat,
    pValue: 2 * normalCdf(-Math.abs(stat), 0, 1),
  };
}

/**
 * Two-sided Fisher's exact test of the table [[x1, n1 - x1], [x2, n2 - x2]]: the probability of
 * every table with the same margins that is no more likely than the one seen.
 */
export function fisherExactTest(x1: number, n1: number, x2: number, n2: number): TestResult {
  const total = n1 + n2;
  const successes = x1 + x2;
  const p = (k: number) => hypergeometricPmf(k, total, successes, n1);
  const seen = p(x1);
  let sum = 0;
  for (let k = Math.max(0, successes - n2); k <= Math.min(n1, successes); k++) {
    const pk = p(k);
    // Tables as likely as the one seen, to within rounding, count as well.
    if (pk <= seen * (1 + 1e-7)) sum += pk;
  }
  return { test: 'fisher exact', statistic: null, pValue: Math.min(1, sum) };
}

/** Fisher's test where a cell expected under no difference is below 5, the z-test otherwise. */
export function rateTest(x1: number, n1: number, x2: number, n2: number): TestResult {
  const pooled = (x1 + x2) / (n1 + n2);
  const expected = [n1 * pooled, n1 * (1 - pooled), n2 * pooled, n2 * (1 - pooled)];
  return Math.min(...expected) < 5
    ? fisherExactTest(x1, n1, x2, n2)
    : twoProportionTest(x1, n1, x2, n2);
}

/** Welch's two-sided t-test from each group's mean, sample variance and size. */
export function welchTest(
  m1: number,
  v1: number,
  n1: number,
  m2: number,
  v2: number,
  n2: number,
): TestResult & { df: number | null } {
  const a = v1 / n1;
  const b = v2 / n2;
  if (!(a + b > 0) || n1 < 2 || n2 < 2) {
    return { test: 'welch t', statistic: null, df: null, pValue: 1 };
  }
  const t = (m1 - m2) / Math.sqrt(a + b);
  const df = (a + b) ** 2 / (a ** 2 / (n1 - 1) + b ** 2 / (n2 - 1));
  return { test: 'welch t', statistic: t, df, pValue: 2 * tCdf(-Math.abs(t), df) };
}

/** The Wilson score interval of a share. */
export function wilsonInterval(x: number, n: number, level = 0.95): { low: number; high: number } {
  if (n === 0) return { low: 0, high: 1 };
  const q = z(1 - (1 - level) / 2);
  const p = x / n;
  const centre = p + (q * q) / (2 * n);
  const spread = q * Math.sqrt((p * (1 - p)) / n + (q * q) / (4 * n * n));
  const scale = 1 + (q * q) / n;
  return {
    low: Math.max(0, (centre - spread) / scale),
    high: Math.min(1, (centre + spread) / scale),
  };
}

/** The normal interval of a mean (players are many; below two there is none). */
export function meanInterval(
  mean: number,
  variance: number,
  n: number,
  level = 0.95,
): { low: number | null; high: number | null } {
  if (n < 2) return { low: null, high: null };
  const half = z(1 - (1 - level) / 2) * Math.sqrt(variance / n);
  return { low: mean - half, high: mean + half };
}

/**
 * Players each of two groups needs for a two-sided test at `alpha` to find the difference
 * between two shares with the given power (normal approximation, as most power tables use).
 */
export function playersForRates(p1: number, p2: number, alpha: number, power = 0.8): number | null {
  if (p1 === p2) return null;
  const pBar = (p1 + p2) / 2;
  const need =
    (z(1 - alpha / 2) * Math.sqrt(2 * pBar * (1 - pBar)) +
      z(power) * Math.sqrt(p1 * (1 - p1) + p2 * (1 - p2))) **
      2 /
    (p1 - p2) ** 2;
  return Number.isFinite(need) ? need : null;
}

/**
 * P(T > c) for T noncentral t with `df` degrees of freedom and noncentrality `ncp`. With
 * T = (Z + ncp) / sqrt(V / df), V chi-square: the mean over V of P(Z > c sqrt(V / df) - ncp),
 * by Simpson's rule over sqrt(V) between V's 1e-10 and 1 - 1e-10 quantiles.
 */
export function noncentralTUpper(c: number, df: number, ncp: number): number {
  const lo = Math.sqrt(chisquareQuantile(1e-10, df));
  const hi = Math.sqrt(chisquareQuantile(1 - 1e-10, df));
  const steps = 512;
  const h = (hi - lo) / steps;
  const f = (w: number) =>
    normalCdf(ncp - (c * w) / Math.sqrt(df), 0, 1) * chisquarePdf(w * w, df) * 2 * w;
  let sum = f(lo) + f(hi);
  for (let i = 1; i < steps; i++) sum += (i % 2 ? 4 : 2) * f(lo + i * h);
  return Math.min(1, Math.max(0, (sum * h) / 3));
}

/**
 * The power of Welch's two-sided test at `alpha` with `n` players in each group, for a true
 * difference `delta` between means of variances v1 and v2: the t statistic is then noncentral t
 * with Welch's degrees of freedom. The far tail (a significant result of the wrong sign) is
 * left out, as the usual power tables do; it is below 1e-6 wherever the power is of interest.
 */
export function welchPower(
  n: number,
  delta: number,
  v1: number,
  v2: number,
  alpha: number,
): number {
  const df = ((v1 + v2) ** 2 * (n - 1)) / (v1 * v1 + v2 * v2);
  const ncp = Math.abs(delta) / Math.sqrt((v1 + v2) / n);
  return noncentralTUpper(tQuantile(1 - alpha / 2, df), df, ncp);
}

/**
 * The same for two means with the given variances, for Welch's test: the smallest n (not
 * rounded) at which `welchPower` reaches `power`, found by bisection from the normal
 * approximation, which always asks for fewer.
 */
export function playersForMeans(
  delta: number,
  v1: number,
  v2: number,
  alpha: number,
  power = 0.8,
): number | null {
  if (delta === 0 || !(v1 + v2 > 0)) return null;
  const normal = ((z(1 - alpha / 2) + z(power)) ** 2 * (v1 + v2)) / delta ** 2;
  if (!Number.isFinite(normal)) return null;
  const reaches = (n: number) => welchPower(n, delta, v1, v2, alpha) >= power;
  // Welch's test needs two players a group.
  let lo = 2;
  if (reaches(lo)) return lo;
  let hi = Math.max(lo * 2, normal * 1.5);
  while (!reaches(hi)) {
    lo = hi;
    hi *= 2;
    if (!Number.isFinite(hi)) return null;
  }
  while (hi - lo > 1e-6 * hi) {
    const mid = (lo + hi) / 2;
    if (reaches(mid)) hi = mid;
    else lo = mid;
  }
  return hi;
}
