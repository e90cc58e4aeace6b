import type { RateConfig } from './config';

/**
 * The level of a bucket of `cfg.burst` tokens refilled at `cfg.perSecond`, `now - last`
 * milliseconds after it stood at `level`. The Redis engine's allowance script computes the same.
 */
export function refilled(level: number, last: number, now: number, cfg: RateConfig): number {
  return Math.min(cfg.burst, level + (Math.max(0, now - last) / 1000) * cfg.perSecond);
}

/** A token bucket: `burst` events at once, refilled at `perSecond`. */
export class TokenBucket {
  private tokens: number;
  private last: number;

  constructor(
    private readonly cfg: RateConfig,
    now: number,
  ) {
    this.tokens = cfg.burst;
    this.last = now;
  }

  /** The tokens there would be at `now`, changing nothing. */
  peek(now: number): number {
    return refilled(this.tokens, this.last, now, this.cfg);
  }

  /** The tokens there are at `now`. */
  level(now: number): number {
    this.tokens = refilled(this.tokens, this.last, now, this.cfg);
    this.last = Math.max(this.last, now);
    return this.tokens;
  }

  /** Whether the bucket would be full at `now`: such a bucket is as good as a new one. */
  full(now: number): boolean {
    return refilled(this.tokens, this.last, now, this.cfg) >= this.cfg.burst;
  }

  /** Lowers the level at `now` to `most` if it is above. */
  lower(now: number, most: number): void {
    this.tokens = Math.min(this.level(now), most);
  }

  /** Takes as many whole tokens as there are, up to `n`; tells how many. */
  takeUpTo(now: number, n: number): number {
    const got = Math.max(0, Math.min(n, Math.floor(this.level(now))));
    this.tokens -= got;
    return got;
  }

  take(now: number, n = 1): boolean {
    if (this.level(now) < n) return false;
    this.tokens -= n;
    return true;
  }
}

/**
 * Token buckets by name (a player, an address), kept only while they are not full: a full one is
 * the same as one made afresh, so forgetting it changes nothing and keeps the map to the subjects
 * that spent something lately.
 */
export class BucketMap<T extends Record<string, TokenBucket>> {
  private readonly map = new Map<string, T>();
  private lastSweep = -Infinity;

  constructor(
    private readonly make: (now: number) => T,
    private readonly sweepEveryMs = 60000,
  ) {}

  get(name: string, now: number): T {
    this.sweep(now);
    let b = this.map.get(name);
    if (!b) this.map.set(name, (b = this.make(now)));
    return b;
  }

  get size(): number {
    return this.map.size;
  }

  /** The names that hold buckets now. */
  names(): string[] {
    return [...this.map.keys()];
  }

  private sweep(now: number): void {
    if (now - this.lastSweep < this.sweepEveryMs) return;
    this.lastSweep = now;
    for (const [name, b] of this.map) {
      if (Object.values(b).every((t) => t.full(now))) this.map.delete(name);
    }
  }
}
