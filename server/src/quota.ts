/**
 * Daily allowances per subject (a remote address, a player): several counters per subject, each
 * with its own limit, taken all together or not at all, and starting afresh at 00:00 UTC.
 */
export type Amounts = Record<string, number>;

export function utcDay(now: number): number {
  return Math.floor(now / 86400000);
}

/** Counters in this process's memory: right for an engine that serves one process. */
export class MemoryQuota {
  private day = -1;
  private readonly used = new Map<string, Amounts>();

  take(subject: string, amounts: Amounts, limits: Amounts, now: number): boolean {
    const day = utcDay(now);
    if (day !== this.day) {
      // Yesterday's counters are of no more use; dropping them keeps the map to one day's subjects.
      this.used.clear();
      this.day = day;
    }
    const have = this.used.get(subject) ?? {};
    for (const [k, n] of Object.entries(amounts)) {
      if ((have[k] ?? 0) + n > limits[k]) return false;
    }
    for (const [k, n] of Object.entries(amounts)) have[k] = (have[k] ?? 0) + n;
    this.used.set(subject, have);
    return true;
  }
}
