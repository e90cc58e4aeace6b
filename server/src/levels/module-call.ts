// How the level rules' WebAssembly module is asked, the same in the server's worker and in the
// console's page: texts go in on the module's heap (a level of a megabyte would overrun its
// stack), and a text answer lives until the next call.

export interface LevelRulesModule {
  ccall: (name: string, ret: string | null, args: string[], values: unknown[]) => unknown;
  _malloc: (n: number) => number;
  _free: (p: number) => void;
  stringToUTF8: (s: string, p: number, n: number) => void;
  lengthBytesUTF8: (s: string) => number;
  UTF8ToString: (p: number) => string;
}

export function callModule(
  m: LevelRulesModule,
  fn: string,
  ret: 'string' | 'number',
  texts: string[],
  numbers: number[] = [],
): string | number {
  const ptrs = texts.map((t) => {
    const n = m.lengthBytesUTF8(t) + 1;
    const p = m._malloc(n);
    m.stringToUTF8(t, p, n);
    return p;
  });
  try {
    const args = [...ptrs, ...numbers];
    const r = m.ccall(
      fn,
      'number',
      args.map(() => 'number'),
      args,
    ) as number;
    return ret === 'string' ? m.UTF8ToString(r) : r;
  } finally {
    for (const p of ptrs) m._free(p);
  }
}

/** What the rules make of one level (see levelrules/LevelCheck.h). */
export interface LevelVerdict {
  loaded: boolean;
  field?: string;
  errors?: string[];
  notes?: string[];
  solution?: { winnable: boolean; proven: boolean; drops?: string; count?: number; why?: string };
  difficulty?: { score: number; shortest: number; longest: number; traps: number };
  publishable: boolean;
  reason?: string;
}

/** The names a level file gives its kinds (th_levels_kinds). */
export interface LevelKinds {
  enemies: string[];
  bosses: string[];
  sortTypes: string[];
  obstacles: Record<'weapon' | 'multiplier' | 'trap' | 'key' | 'boss', string>;
}

/** What each floor places, in the order the hero meets it (th_levels_view). */
export interface LevelView {
  loaded: boolean;
  field?: string;
  reason?: string;
  towers?: {
    player: boolean;
    floors: {
      meets: { kind: string; label: string }[];
      enemies: (string | null)[];
      obstacles: (string | null)[];
      sorted: boolean;
    }[];
  }[];
}
