import type { CountOp, Experiment, ExperimentState, NewExperiment } from './model';

/** A player's place in one experiment, recorded when the player was first served its values. */
export interface Membership {
  experimentId: number;
  group: string;
  /** The day the player joined (day number, UTC). */
  day: number;
}

/** One counter of one group on one day. */
export interface GroupCount {
  group: string;
  day: number;
  counter: string;
  n: number;
}

export type StartResult =
  | { experiment: Experiment }
  | { conflict: { experimentId: number; value: string } }
  | { state: ExperimentState }
  | null;

/**
 * Experiments beside the console's other data, on either engine. Every change of state is one
 * atomic step, so two nodes cannot both start experiments on one remote value.
 */
export interface ExperimentStore {
  create(e: NewExperiment): Promise<Experiment>;
  /** Newest first. */
  list(): Promise<Experiment[]>;
  get(id: number): Promise<Experiment | null>;
  running(): Promise<Experiment[]>;
  /** Draft to running; refused while a running experiment sets one of its remote values. */
  start(id: number, now: number): Promise<StartResult>;
  /**
   * Running (or, for a roll out, stopped) to `to`; the experiment as it was when it is in
   * neither state, null when there is none.
   */
  end(
    id: number,
    to: 'stopped' | 'rolled-out',
    now: number,
    rolledOut: string | null,
  ): Promise<{ experiment: Experiment; ended: boolean } | null>;
  /** Records the player in `group` unless already in one; the group on record either way. */
  join(experimentId: number, userId: string, group: string, now: number): Promise<string>;
  membership(experimentId: number, userId: string): Promise<Membership | null>;
  memberships(userId: string): Promise<Membership[]>;
  /** Applies `ops` to the player's figures in every running experiment the player is in. */
  count(userId: string, ops: CountOp[], now: number): Promise<void>;
  counters(experimentId: number): Promise<GroupCount[]>;
}
