import type { LevelEntry } from './api';

/** The paths at which two JSON values differ ("towers[1].floorsList[0].ListEnemy[0].HP"). */
export function changedPaths(a: unknown, b: unknown, at = '', out: string[] = []): string[] {
  if (out.length >= 20) return out;
  const isObj = (v: unknown) => v !== null && typeof v === 'object';
  if (isObj(a) && isObj(b) && Array.isArray(a) === Array.isArray(b)) {
    const keys = new Set([...Object.keys(a as object), ...Object.keys(b as object)]);
    for (const k of keys) {
      const path = Array.isArray(a) ? `${at}[${k}]` : at ? `${at}.${k}` : k;
      changedPaths((a as any)[k], (b as any)[k], path, out);
    }
  } else if (JSON.stringify(a) !== JSON.stringify(b)) {
    out.push(at || '(the whole level)');
  }
  return out;
}

export interface LevelDiff {
  id: string;
  /** `replaced`: the set now carries a level that played as shipped; `restored`: the reverse. */
  change: 'added' | 'removed' | 'changed' | 'renamed' | 'replaced' | 'restored';
  paths: string[];
}

/**
 * What a version changed against the one before it, level by level (by id); `shipped` gives the
 * shipped level of an id, against which a level the set takes over or hands back is compared.
 */
export function setDiff(
  before: LevelEntry[],
  after: LevelEntry[],
  shipped: Map<string, unknown>,
): LevelDiff[] {
  const old = new Map(before.map((l) => [l.id, l]));
  const out: LevelDiff[] = [];
  for (const l of after) {
    const o = old.get(l.id);
    old.delete(l.id);
    const file = shipped.get(l.id);
    if (!o && file) out.push({ id: l.id, change: 'replaced', paths: changedPaths(file, l.level) });
    else if (!o) out.push({ id: l.id, change: 'added', paths: [] });
    else {
      const paths = changedPaths(o.level, l.level);
      if (paths.length > 0) out.push({ id: l.id, change: 'changed', paths });
      else if (o.name !== l.name) out.push({ id: l.id, change: 'renamed', paths: [] });
    }
  }
  for (const [id, o] of old) {
    const file = shipped.get(id);
    if (file) out.push({ id, change: 'restored', paths: changedPaths(o.level, file) });
    else out.push({ id, change: 'removed', paths: [] });
  }
  return out;
}
