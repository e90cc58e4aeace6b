import crypto from 'node:crypto';
import { FieldError, checkEdit } from '../console/remote';
import { type Fact, MAX_LEVEL } from '../console/events';

export const METRIC_KINDS = [
  'levelWinRate',
  'day1Retention',
  'day7Retention',
  'levelsCompleted',
  'interstitials',
  'rewardedVideos',
] as const;
export type MetricKind = (typeof METRIC_KINDS)[number];

export const STATES = ['draft', 'running', 'stopped', 'rolled-out'] as const;
export type ExperimentState = (typeof STATES)[number];

export interface Variant {
  name: string;
  percent: number;
  /** Remote values as the game gets them (checked texts). */
  values: Record<string, string>;
  levelSetVersion?: number;
}

export interface Metric {
  kind: MetricKind;
  /** The level of a win rate. */
  level?: number;
}

export interface Experiment {
  id: number;
  name: string;
  appId: number;
  variants: Variant[];
  metric: Metric;
  alpha: number;
  newPlayersOnly: boolean;
  state: ExperimentState;
  createdAt: number;
  who: string;
  startedAt: number | null;
  stoppedAt: number | null;
  /** The variant whose values were made the published ones. */
  rolledOut: string | null;
}

export type NewExperiment = Omit<
  Experiment,
  'id' | 'state' | 'startedAt' | 'stoppedAt' | 'rolledOut'
>;

/** Rate metrics are shares of players; the rest are means per player. */
export function isRate(kind: MetricKind): boolean {
  return kind === 'levelWinRate' || kind === 'day1Retention' || kind === 'day7Retention';
}

/** The remote values an experiment sets: two running experiments never share one. */
export function valueKeys(e: Pick<Experiment, 'variants'>): string[] {
  return [...new Set(e.variants.flatMap((v) => Object.keys(v.values)))].sort();
}

export class ExperimentError extends Error {
  constructor(
    readonly field: string,
    message: string,
  ) {
    super(message);
  }
}

const NAME = /^[\p{L}\p{N} ._:()-]{1,60}$/u;
const VARIANT_NAME = /^[\p{L}\p{N} ._-]{1,30}$/u;
const MAX_VARIANTS = 8;

function plain(v: unknown): v is Record<string, unknown> {
  return v !== null && typeof v === 'object' && !Array.isArray(v);
}

/**
 * A new experiment as the console sends it, checked field by field; each variant's values go
 * through the remote configuration's own check, so no variant can serve what the game cannot read.
 */
export function readExperiment(
  body: unknown,
  appServed: (appId: number) => boolean,
): Omit<NewExperiment, 'createdAt' | 'who'> {
  if (!plain(body)) throw new ExperimentError('', 'the body must be an experiment object');
  const { name, appId, variants, metric, alpha, newPlayersOnly } = body;
  if (typeof name !== 'string' || !NAME.test(name.trim())) {
    throw new ExperimentError('name', '"name" is 1 to 60 letters, digits, blanks or . _ : ( ) -');
  }
  if (!Number.isSafeInteger(appId) || !appServed(appId as number)) {
    throw new ExperimentError('appId', '"appId" must be an app this server serves');
  }
  if (!Array.isArray(variants) || variants.length < 2 || variants.length > MAX_VARIANTS) {
    throw new ExperimentError('variants', `"variants" holds 2 to ${MAX_VARIANTS} variants`);
  }
  const read: Variant[] = variants.map((v, i) => {
    const field = `variants[${i}]`;
    if (!plain(v)) throw new ExperimentError(field, `${field} must be an object`);
    if (typeof v.name !== 'string' || !VARIANT_NAME.test(v.name.trim())) {
      throw new ExperimentError(`${field}.name`, 'a variant name is 1 to 30 letters or digits');
    }
    if (!Number.isSafeInteger(v.percent) || (v.percent as number) < 1) {
      throw new ExperimentError(`${field}.percent`, 'a variant takes a whole percent from 1');
    }
    if (!plain(v.values ?? {})) {
      throw new ExperimentError(`${field}.values`, '"values" maps remote fields to values');
    }
    let values: Record<string, string>;
    try {
      const edit = checkEdit((v.values ?? {}) as Record<string, unknown>);
      if (Object.values(edit).some((x) => x === null)) {
        throw new FieldError('', 'a variant sets values; null hands nothing back here');
      }
      values = edit as Record<string, string>;
    } catch (err) {
      if (!(err instanceof FieldError)) throw err;
      throw new ExperimentError(`${field}.values${err.field ? `.${err.field}` : ''}`, err.message);
    }
    const out: Variant = { name: v.name.trim(), percent: v.percent as number, values };
    if (v.levelSetVersion !== undefined && v.levelSetVersion !== null) {
      if (!Number.isSafeInteger(v.levelSetVersion) || (v.levelSetVersion as number) < 1) {
        throw new ExperimentError(`${field}.levelSetVersion`, 'a level set version is from 1');
      }
      out.levelSetVersion = v.levelSetVersion as number;
    }
    return out;
  });
  if (new Set(read.map((v) => v.name)).size !== read.length) {
    throw new ExperimentError('variants', 'variant names must differ');
  }
  if (read.reduce((a, v) => a + v.percent, 0) !== 100) {
    throw new ExperimentError('variants', "the variants' percents must add up to 100");
  }
  if (!plain(metric) || !(METRIC_KINDS as readonly unknown[]).includes(metric.kind)) {
    throw new ExperimentError('metric', `"metric.kind" is one of ${METRIC_KINDS.join(', ')}`);
  }
  const m: Metric = { kind: metric.kind as MetricKind };
  if (m.kind === 'levelWinRate') {
    if (!Number.isSafeInteger(metric.level) || (metric.level as number) < 1) {
      throw new ExperimentError('metric.level', 'a win rate names its level (from 1)');
    }
    if ((metric.level as number) > MAX_LEVEL) {
      throw new ExperimentError('metric.level', `levels go up to ${MAX_LEVEL}`);
    }
    m.level = metric.level as number;
  }
  const a = alpha ?? 0.05;
  if (typeof a !== 'number' || !(a > 0 && a <= 0.2)) {
    throw new ExperimentError('alpha', '"alpha" is a level above 0 and at most 0.2');
  }
  if (newPlayersOnly !== undefined && typeof newPlayersOnly !== 'boolean') {
    throw new ExperimentError('newPlayersOnly', '"newPlayersOnly" is true or false');
  }
  return {
    name: name.trim(),
    appId: appId as number,
    variants: read,
    metric: m,
    alpha: a,
    newPlayersOnly: newPlayersOnly === true,
  };
}

/**
 * A player's place in [0, 1) for an experiment: the first 48 bits of SHA-256 of the two ids.
 * Nothing is drawn or stored to decide it, so every node and every session gives the same.
 */
export function placeOf(userId: string, experimentId: number): number {
  const digest = crypto.createHash('sha256').update(`${experimentId}:${userId}`).digest();
  return digest.readUIntBE(0, 6) / 2 ** 48;
}

/** The variant a player is in: the place against the cumulative percents. */
export function groupOf(e: Pick<Experiment, 'id' | 'variants'>, userId: string): Variant {
  const at = placeOf(userId, e.id) * 100;
  let edge = 0;
  for (const v of e.variants) {
    edge += v.percent;
    if (at < edge) return v;
  }
  return e.variants[e.variants.length - 1];
}

/**
 * One change to a member's figures. `mark` makes it count once per member; `afterJoin` limits it
 * to the day that many days after the member joined; `atJoin` counts it under the join day (a
 * cohort) rather than today; `squares` keeps the member's own count of each counter and the sum
 * of squares beside the sum, which a mean's variance needs.
 */
export interface CountOp {
  counters: string[];
  mark?: string;
  afterJoin?: number;
  atJoin?: boolean;
  squares?: boolean;
}

/** The counters a group keeps for a means metric, per player. */
export const MEAN_COUNTERS: Record<string, string> = {
  levelsCompleted: 'completed',
  interstitials: 'inter',
  rewardedVideos: 'rewarded',
};

/** What one of the game's records adds to the figures of each experiment its player is in. */
export function opsOfFact(fact: Fact): CountOp[] {
  if (fact.kind === 'play') {
    const l = fact.level;
    if (fact.state === 'PLAY') {
      return [{ counters: [`starts:${l}`] }, { counters: [`players:${l}`], mark: `s:${l}` }];
    }
    // A level's win rate is decided by each player's first finished try.
    if (fact.state === 'WIN') {
      return [
        { counters: [`wins:${l}`] },
        { counters: ['completed'], squares: true },
        { counters: [`tried:${l}`, `won:${l}`], mark: `f:${l}` },
      ];
    }
    return [{ counters: [`losses:${l}`] }, { counters: [`tried:${l}`], mark: `f:${l}` }];
  }
  if (fact.kind === 'ad') {
    if (fact.type === 'INTERSTITIAL' && fact.state === 'SHOW') {
      return [{ counters: ['inter'], squares: true }];
    }
    if (fact.type === 'REWARDED' && fact.state === 'COMPLETE') {
      return [{ counters: ['rewarded'], squares: true }];
    }
  }
  return [];
}

/** A visit one or seven days after joining makes the member's cohort retained. */
export const VISIT_OPS: CountOp[] = [
  { counters: ['back1'], mark: 'b1', afterJoin: 1, atJoin: true },
  { counters: ['back7'], mark: 'b7', afterJoin: 7, atJoin: true },
];
