// The levels of the published set beside their funnel: what each place plays now, what the rules
// make of it, and the plays of each set version apart, so a change to a level shows in its figures.
import type { ConsoleStore, LevelCounters, LevelEntry, LevelSetVersion } from '../console/store';
import type { LevelRules, LevelVerdict, Place } from './rules';

export interface Figures {
  players: number;
  starts: number;
  wins: number;
  losses: number;
  winRate: number | null;
  /** Starts per win. */
  attemptsPerWin: number | null;
  /** Of the players who started the level, the share who never started the next one. */
  stopShare: number | null;
}

export interface VersionFigures extends Figures {
  /** The set version the plays came from (0: the shipped levels, before any set). */
  version: number;
  /** The first of the versions whose level at this place had the same content. */
  content: number;
}

export interface LevelPlace extends Figures {
  place: number;
  id: string;
  name: string;
  /** The set carries this level's content (false: the shipped file plays). */
  served: boolean;
  /** The level file's JSON as it plays now. */
  level: unknown;
  difficulty: number | null;
  shortest: number | null;
  winnable: boolean | null;
  versions: VersionFigures[];
}

const ratio = (a: number, b: number) => (b > 0 ? a / b : null);

function figures(c: LevelCounters | undefined, next: number | null): Figures {
  const players = c?.players ?? 0;
  const wins = c?.wins ?? 0;
  const starts = c?.starts ?? 0;
  return {
    players,
    starts,
    wins,
    losses: c?.losses ?? 0,
    winRate: ratio(wins, starts),
    attemptsPerWin: ratio(starts, wins),
    stopShare: next === null || players === 0 ? null : Math.max(0, players - next) / players,
  };
}

/** What plays at each place of a version's set: its id, name and the level's JSON text. */
interface Played {
  id: string;
  name: string;
  text: string;
  served: boolean;
}

export class LevelFunnel {
  /** Verdicts by level text: a set's levels are checked once, not on every page view. */
  private verdicts = new Map<string, Promise<LevelVerdict>>();
  private shippedTexts = new Map<string, Promise<string | null>>();

  constructor(
    private readonly store: ConsoleStore,
    private readonly rules: LevelRules,
  ) {}

  verdict(text: string, name: string): Promise<LevelVerdict> {
    let v = this.verdicts.get(text);
    if (!v) {
      if (this.verdicts.size >= 2000) this.verdicts.clear();
      v = this.rules.check(text, name);
      v.catch(() => this.verdicts.delete(text));
      this.verdicts.set(text, v);
    }
    return v;
  }

  private shipped(id: string): Promise<string | null> {
    let t = this.shippedTexts.get(id);
    if (!t) {
      t = this.rules.shipped(id);
      t.catch(() => this.shippedTexts.delete(id));
      this.shippedTexts.set(id, t);
    }
    return t;
  }

  private async played(levels: LevelEntry[]): Promise<Played[]> {
    const order: Place[] = await this.rules.order(levels.map((l) => l.id));
    return Promise.all(
      order.map(async (p) => {
        if (p.served >= 0) {
          const l = levels[p.served];
          return { id: l.id, name: l.name, text: JSON.stringify(l.level), served: true };
        }
        return { id: p.id, name: p.id, text: (await this.shipped(p.id)) ?? 'null', served: false };
      }),
    );
  }

  async places(appId: number, from: number, to: number): Promise<LevelPlace[]> {
    const head = await this.store.levelHead(appId);
    const now = await this.played(head?.levels ?? []);
    const counters = new Map((await this.store.levels(from, to)).map((c) => [c.level, c]));
    const byVersion = await this.store.levelVersions(from, to);
    // What each version that was played put at each place, to tell which plays saw which content.
    const sets = new Map<number, Played[]>([[head?.id ?? 0, now]]);
    for (const version of new Set(byVersion.map((r) => r.version))) {
      if (sets.has(version)) continue;
      const v: LevelSetVersion | null =
        version === 0 ? null : await this.store.levelVersion(version);
      if (version !== 0 && (!v || v.appId !== appId)) continue;
      sets.set(version, await this.played(v?.levels ?? []));
    }
    return Promise.all(
      now.map(async (p, i) => {
        const place = i + 1;
        const next = i + 1 < now.length ? (counters.get(place + 1)?.players ?? 0) : null;
        const verdict = await this.verdict(p.text, p.id);
        const firstOf = new Map<string, number>();
        const versions: VersionFigures[] = [];
        const rows = byVersion.filter((r) => r.level === place && sets.has(r.version));
        for (const r of rows) {
          const text = sets.get(r.version)![i]?.text ?? '';
          if (!firstOf.has(text)) firstOf.set(text, r.version);
          const nextRow = byVersion.find((n) => n.level === place + 1 && n.version === r.version);
          versions.push({
            version: r.version,
            content: firstOf.get(text)!,
            ...figures(r, i + 1 < now.length ? (nextRow?.players ?? 0) : null),
          });
        }
        return {
          place,
          id: p.id,
          name: p.name,
          served: p.served,
          level: JSON.parse(p.text),
          difficulty: verdict.difficulty?.score ?? null,
          shortest: verdict.solution?.winnable ? (verdict.solution.count ?? null) : null,
          winnable: verdict.solution?.winnable ?? null,
          ...figures(counters.get(place), next),
          versions,
        };
      }),
    );
  }
}
