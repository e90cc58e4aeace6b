/**
 * What the console reads from the game's records. Everything here is outside input: a value that
 * does not look like what the game sends is left out of the figures (the raw log still keeps it).
 */

export const DAY_MS = 86400000;

/** Days since 1970-01-01 UTC; counters are keyed by it. */
export function dayOf(ms: number): number {
  return Math.floor(ms / DAY_MS);
}

export function dayText(day: number): string {
  return new Date(day * DAY_MS).toISOString().slice(0, 10);
}

/** "YYYY-MM-DD" as a day number, or null when it is no real date. */
export function parseDay(text: string): number | null {
  if (!/^\d{4}-\d{2}-\d{2}$/.test(text)) return null;
  const ms = Date.parse(`${text}T00:00:00Z`);
  if (!Number.isFinite(ms) || dayText(dayOf(ms)) !== text) return null;
  return dayOf(ms);
}

export const PLAY_STATES = ['PLAY', 'WIN', 'LOSE'] as const;
export const AD_TYPES = ['INTERSTITIAL', 'REWARDED', 'REWARDED_INTER', 'OPEN_ADS'] as const;
export const AD_STATES = ['SHOW', 'COMPLETE', 'FAIL'] as const;
export type PlayState = (typeof PLAY_STATES)[number];
export type AdState = (typeof AD_STATES)[number];

/** Levels as the game counts them, from 1; a bound keeps a forged number from making rows. */
export const MAX_LEVEL = 100000;
/** A level set's version as the game tells it with a play (0: the shipped levels). */
export const MAX_SET_VERSION = 2147483647;
/** Whole seconds; a longer session is counted as this long. */
export const MAX_SESSION_SECONDS = 86400;

export type Fact =
  | { kind: 'play'; level: number; state: PlayState; version: number | null }
  | { kind: 'ad'; type: string; state: AdState; placement: string }
  | { kind: 'revenue'; currency: string; micros: number };

const PLACEMENT = /^[A-Za-z0-9_.:-]{1,40}$/;

/** Revenue as the client writes a double: general decimal text, in some locales with a comma. */
function parseRevenue(text: string | undefined): number | null {
  if (text === undefined || !/^\d{1,9}([.,]\d{1,12})?([eE]-?\d{1,2})?$/.test(text)) return null;
  const v = Number(text.replace(',', '.'));
  if (!Number.isFinite(v) || v > 1e6) return null;
  // Whole millionths add up to the same total whatever the order, on either engine.
  return Math.round(v * 1e6);
}

export function factOf(fields: Record<string, string>): Fact | null {
  const event = fields.event;
  if (event === 'log_play') {
    const level = /^\d{1,6}$/.test(fields.level ?? '') ? Number(fields.level) : 0;
    const state = fields.state as PlayState;
    if (level < 1 || level > MAX_LEVEL || !PLAY_STATES.includes(state)) return null;
    // Which set the level came from, so the plays of two versions of a level count apart. Games
    // that do not say are counted per level only.
    const told = /^\d{1,10}$/.test(fields.levelSet ?? '') ? Number(fields.levelSet) : null;
    const version = told !== null && told <= MAX_SET_VERSION ? told : null;
    return { kind: 'play', level, state, version };
  }
  if (event === 'log_ads') {
    const type = fields.type;
    const state = fields.state as AdState;
    if (!(AD_TYPES as readonly string[]).includes(type) || !AD_STATES.includes(state)) return null;
    const placement = PLACEMENT.test(fields.placement ?? '') ? fields.placement : '(other)';
    return { kind: 'ad', type, state, placement };
  }
  if (event === 'ad_revenue') {
    const micros = parseRevenue(fields.revenue);
    const currency = /^[A-Z]{3}$/.test(fields.currency ?? '') ? fields.currency : null;
    if (micros === null || currency === null) return null;
    return { kind: 'revenue', currency, micros };
  }
  return null;
}

export function sessionSeconds(sessionTime: number): number {
  if (!Number.isFinite(sessionTime) || sessionTime < 0) return 0;
  return Math.min(MAX_SESSION_SECONDS, Math.floor(sessionTime));
}
