import type { RateConfig } from './config';
import { BucketMap, TokenBucket } from './ratelimit';

/**
 * Allowances per subject (a remote address, a player): several token buckets per subject, each
 * with its own size and refill, taken from all together or not at all. They refill over minutes,
 * so a subject that spent everything is served again soon rather than the next day.
 */
export type Amounts = Record<string, number>;
export type Allowances = Record<string, RateConfig>;

export interface Taken {
  /** Whether the amounts were taken. */
  ok: boolean;
  /** The lowest share of its size any named bucket held before the take, 0 to 1. */
  fullness: number;
}

/** Buckets in this process's memory: right for an engine that serves one process. */
export class MemoryQuota {
  private readonly buckets = new BucketMap<Record<string, TokenBucket>>(() => ({}));

  /**
   * Takes `amounts` if every bucket keeps at least `keep` (a share of its size) after it, so a
   * caller can hold back part of a shared bucket from someone who already spent much.
   */
  take(
    subject: string,
    amounts: Amounts,
    allowances: Allowances,
    keep: number,
    now: number,
  ): Taken {
    const own = this.buckets.get(subject, now);
    let fullness = 1;
    let ok = true;
    for (const [k, n] of Object.entries(amounts)) {
      const cfg = allowances[k];
      // Only a take changes a bucket, as in the Redis engine's script, so both reckon alike.
      const level = (own[k] ??= new TokenBucket(cfg, now)).peek(now);
      fullness = Math.min(fullness, level / cfg.burst);
      if (level - n < keep * cfg.burst) ok = false;
    }
    if (ok) for (const [k, n] of Object.entries(amounts)) own[k].take(now, n);
    return { ok, fullness };
  }
}
