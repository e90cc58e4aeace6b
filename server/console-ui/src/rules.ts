// The level rules in this page: every answer comes from the WebAssembly module the server checks
// a set with, run in a worker. No rule is written here.
import type { LevelKinds, LevelVerdict, LevelView } from '../../src/levels/module-call';
import type { RulesRequest } from './rules-worker';

export type { LevelKinds, LevelVerdict, LevelView };

export interface Generated {
  level: Record<string, unknown>;
  difficulty: number;
  drops: string;
}

type Ask = RulesRequest extends infer R
  ? R extends { id: number }
    ? Omit<R, 'id'>
    : never
  : never;

let worker: Worker | undefined;
let next = 1;
const pending = new Map<number, { resolve: (v: any) => void; reject: (e: Error) => void }>();

function ask<T>(request: Ask): Promise<T> {
  if (!worker) {
    worker = new Worker(new URL('./rules-worker.ts', import.meta.url));
    worker.onmessage = (e: MessageEvent) => {
      const p = pending.get(e.data.id);
      pending.delete(e.data.id);
      if (e.data.error) p?.reject(new Error(`the level rules failed: ${e.data.error}`));
      else p?.resolve(e.data.answer);
    };
    worker.onerror = () => {
      for (const p of pending.values()) p.reject(new Error('the level rules did not start'));
      pending.clear();
      worker = undefined;
    };
  }
  const id = next++;
  return new Promise<T>((resolve, reject) => {
    pending.set(id, { resolve, reject });
    worker!.postMessage({ id, ...request });
  });
}

export const rules = {
  check: (level: unknown) => ask<LevelVerdict>({ fn: 'check', text: JSON.stringify(level) }),
  /** What each floor places, in the order the hero meets it, as the game's towers place it. */
  view: (level: unknown) => ask<LevelView>({ fn: 'view', text: JSON.stringify(level) }),
  kinds: () => ask<LevelKinds>({ fn: 'kinds' }),
  /** The play order the game makes of a set's ids: the shipped levels, then the set's new ones. */
  order: (ids: string[]) => ask<{ id: string; served: number }[]>({ fn: 'order', ids }),
  /** The shipped level of that id as a level file's JSON, or null when none ships. */
  shipped: async (id: string) => {
    const text = await ask<string>({ fn: 'shipped', text: id });
    return text === '' ? null : (JSON.parse(text) as Record<string, any>);
  },
  generate: (seed: number, difficulty: number, towers: number, boss: boolean) =>
    ask<Generated | null>({ fn: 'generate', seed, difficulty, towers, boss }),
};
