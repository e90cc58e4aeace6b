import type { ResetSchedule } from './config';

/**
 * A board with a reset schedule keeps one set of scores per period ("season"). Resetting is then
 * a matter of reading a different season: nothing has to run at the boundary, so every server
 * node switches at the same instant and a node that was down misses nothing.
 */
export interface Season {
  /** Stable name of the period, part of the storage key. */
  id: string;
  /** First millisecond of the period (UTC). */
  start: number;
  /** First millisecond of the next period. */
  end: number;
}

const DAY = 86400000;

function pad(n: number, width = 2): string {
  return String(n).padStart(width, '0');
}

function ymd(t: number): string {
  const d = new Date(t);
  return `${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}${pad(d.getUTCDate())}`;
}

export function seasonAt(reset: ResetSchedule | undefined, now: number): Season {
  if (reset === undefined) return { id: 'all', start: 0, end: Number.MAX_SAFE_INTEGER };
  if (typeof reset === 'object') {
    const len = reset.everySeconds * 1000;
    const index = Math.floor(now / len);
    return { id: `p${reset.everySeconds}-${index}`, start: index * len, end: (index + 1) * len };
  }
  const d = new Date(now);
  switch (reset) {
    case 'daily': {
      const start = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
      return { id: `d${ymd(start)}`, start, end: start + DAY };
    }
    case 'weekly': {
      // Weeks start on Monday 00:00 UTC.
      const midnight = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), d.getUTCDate());
      const sinceMonday = (d.getUTCDay() + 6) % 7;
      const start = midnight - sinceMonday * DAY;
      return { id: `w${ymd(start)}`, start, end: start + 7 * DAY };
    }
    case 'monthly': {
      const start = Date.UTC(d.getUTCFullYear(), d.getUTCMonth(), 1);
      const end = Date.UTC(d.getUTCFullYear(), d.getUTCMonth() + 1, 1);
      return { id: `m${d.getUTCFullYear()}${pad(d.getUTCMonth() + 1)}`, start, end };
    }
  }
}

/** The season before the current one; it is kept one period longer for late readers. */
export function previousSeason(reset: ResetSchedule | undefined, now: number): Season | undefined {
  if (reset === undefined) return undefined;
  return seasonAt(reset, seasonAt(reset, now).start - 1);
}
