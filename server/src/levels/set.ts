// A level set as the console takes it, and what publishing it does to players' places.
import type { LevelEntry } from '../console/store';
import type { Place } from './rules';

/** A set's whole text is bounded; the game holds its answer to the same bound. */
export const MAX_SET_BYTES = 4 << 20;
export const MAX_LEVELS = 1000;
/** The game's rule for an id (content/LevelSet.h); the tests hold the two to one table. */
export const ID = /^[A-Za-z0-9 _.-]{1,64}$/;

export class SetError extends Error {
  constructor(
    readonly field: string,
    message: string,
  ) {
    super(message);
  }
}

/** The levels of a PUT, their shape only: each level's content is the rules' to judge. */
export function readLevels(raw: unknown): LevelEntry[] {
  if (!Array.isArray(raw)) throw new SetError('levels', '"levels" must be a list');
  if (raw.length > MAX_LEVELS)
    throw new SetError('levels', `a set holds at most ${MAX_LEVELS} levels`);
  const seen = new Set<string>();
  return raw.map((e, i) => {
    const where = `levels[${i}]`;
    if (e === null || typeof e !== 'object' || Array.isArray(e)) {
      throw new SetError(where, `${where} must be an object {id, name, level}`);
    }
    const { id, name, level, ...rest } = e as Record<string, unknown>;
    const extra = Object.keys(rest)[0];
    if (extra !== undefined) throw new SetError(`${where}.${extra.slice(0, 40)}`, 'unknown field');
    if (typeof id !== 'string' || !ID.test(id)) {
      throw new SetError(
        `${where}.id`,
        'an id is 1 to 64 letters, digits, blanks, "_", "." or "-"',
      );
    }
    if (seen.has(id)) throw new SetError(`${where}.id`, `the id "${id}" is given twice`);
    seen.add(id);
    if (typeof name !== 'string' || name.length < 1 || name.length > 64) {
      throw new SetError(`${where}.name`, 'a name is 1 to 64 characters');
    }
    if (level === null || typeof level !== 'object' || Array.isArray(level)) {
      throw new SetError(`${where}.level`, "the level must be the level file's JSON object");
    }
    return { id, name, level };
  });
}

/** A place, numbered from 1 as the game and its funnel number levels, that a new set changes. */
export interface PlaceChange {
  place: number;
  before: string | null;
  after: string | null;
}

/**
 * The first place where the play order of `after` differs from that of `before`: from there on a
 * player's progress names other content (a level moved, removed or put in before it). Levels
 * added after the last place are no change: the players who finished every level get them.
 */
export function firstMoved(before: Place[], after: Place[]): PlaceChange | null {
  for (let i = 0; i < before.length; i++) {
    const b = before[i]?.id ?? null;
    const a = after[i]?.id ?? null;
    if (a !== b) return { place: i + 1, before: b, after: a };
  }
  return null;
}
