import type { Fact } from '../console/events';
import type { ConsoleStore } from '../console/store';
import { tokenRecord } from '../game';
import type { Logger } from '../log';
import { Storage, withDeadline } from '../storage/types';
import { Experiment, VISIT_OPS, groupOf, opsOfFact } from './model';
import type { ExperimentStore } from './store';

/** How long a game's request waits for its groups before it gets the published answer. */
const GROUPS_DEADLINE_MS = 500;

export interface PlayerGroups {
  /** The groups' remote values, to go on top of the published ones. */
  values: Record<string, string>;
  /** The level set version a group plays, by app. */
  levelSetVersion: number | null;
}

const NONE: PlayerGroups = { values: {}, levelSetVersion: null };

/**
 * Puts players into the running experiments as they are served, and counts what they do there.
 * A player is only ever known by a verified session token: an id alone places no one.
 */
export class Experiments {
  private downNoted = false;

  constructor(
    readonly store: ExperimentStore,
    private readonly storage: Pick<Storage, 'lookupToken'>,
    private readonly consoleStore: Pick<ConsoleStore, 'player'>,
    private readonly log: Logger,
    private readonly clock: () => number,
  ) {}

  /**
   * What the token's player gets from the experiments of `appId` (the token's own app when
   * null); nothing for no token, a token that is not a live one, or while the store is slow,
   * since none of that is the game's fault.
   */
  async forToken(token: string | undefined, appId: number | null = null): Promise<PlayerGroups> {
    if (token === undefined || token === '') return NONE;
    try {
      const groups = await withDeadline(this.place(token, appId), GROUPS_DEADLINE_MS);
      this.downNoted = false;
      return groups;
    } catch (err) {
      if (!this.downNoted) {
        this.log.error(`experiments: groups not read, serving the published values: ${msg(err)}`);
      }
      this.downNoted = true;
      return NONE;
    }
  }

  private async place(token: string, appId: number | null): Promise<PlayerGroups> {
    const now = this.clock();
    const known = await tokenRecord(this.storage, token, now);
    if (!known || (appId !== null && known.record.appId !== appId)) return NONE;
    const { userId } = known.record;
    const out: PlayerGroups = { values: {}, levelSetVersion: null };
    for (const e of await this.store.running()) {
      if (e.appId !== known.record.appId) continue;
      const group = await this.groupFor(e, userId, now);
      if (group === null) continue;
      const v = e.variants.find((x) => x.name === group);
      if (!v) continue;
      Object.assign(out.values, v.values);
      if (v.levelSetVersion !== undefined) out.levelSetVersion = v.levelSetVersion;
    }
    return out;
  }

  /** The player's group, recorded on the first serve; null for one the experiment leaves out. */
  private async groupFor(e: Experiment, userId: string, now: number): Promise<string | null> {
    const member = await this.store.membership(e.id, userId);
    if (member) return member.group;
    if (e.newPlayersOnly) {
      const seen = await this.consoleStore.player(userId);
      if (!seen || seen.createdAt === null || seen.createdAt < (e.startedAt ?? 0)) return null;
    }
    return this.store.join(e.id, userId, groupOf(e, userId).name, now);
  }

  async fact(userId: string, fact: Fact, now: number): Promise<void> {
    await this.store.count(userId, opsOfFact(fact), now);
  }

  async visit(userId: string, now: number): Promise<void> {
    await this.store.count(userId, VISIT_OPS, now);
  }
}

function msg(err: unknown): string {
  return (err as Error).message;
}
