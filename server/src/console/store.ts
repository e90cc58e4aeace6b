import type { Fact } from './events';

/** Counters of one day, as both engines keep them. */
export interface DayCounters {
  day: number;
  /** Players whose first handshake was that day. */
  newPlayers: number;
  /** Players with a handshake or a game session that day, new ones included. */
  activePlayers: number;
  newSessions: number;
  returningSessions: number;
  /** Of the players new that day: how many came back one day and seven days later. */
  back1: number;
  back7: number;
}

export interface LevelCounters {
  level: number;
  starts: number;
  wins: number;
  losses: number;
  /** Distinct players who started it in the range. */
  players: number;
}

/** A level's counters for the plays of one level set version (0: the shipped levels). */
export interface LevelVersionCounters extends LevelCounters {
  version: number;
}

export interface AdCounter {
  day: number;
  type: string;
  placement: string;
  state: string;
  n: number;
}

export interface RevenueCounter {
  day: number;
  currency: string;
  micros: number;
  n: number;
}

export interface PlayerRecord {
  userId: string;
  appId: number;
  /** Null for players the console first met after their creation. */
  createdAt: number | null;
  lastSeen: number;
}

export interface SessionRecord {
  id: string;
  createdAt: number;
  updatedAt: number;
  sessionTime: number;
  launchCount: number;
}

export interface RemoteChange {
  id: number;
  at: number;
  who: string;
  /** The change this one undoes, for roll-backs. */
  rollbackOf: number | null;
  /** The console's values before and after; keys absent take the file's value. */
  before: Record<string, string>;
  after: Record<string, string>;
}

/** One level of a published set: its stable id, a name for people, the level file's JSON. */
export interface LevelEntry {
  id: string;
  name: string;
  level: unknown;
}

/** A published version of an app's level set. */
export interface LevelSetVersion {
  id: number;
  appId: number;
  at: number;
  who: string;
  note: string;
  /** The version this one puts back, for roll-backs. */
  rollbackOf: number | null;
  levels: LevelEntry[];
}

export interface Login {
  who: string;
  csrf: string;
  expiresAt: number;
}

/**
 * The console's own data, next to the game's: counters kept up to date as records arrive (so no
 * page ever reads raw logs), a copy of what the pages show about players and sessions, the
 * remote-configuration edits and the console's logins. Ranges are inclusive day numbers.
 */
export interface ConsoleStore {
  playerCreated(userId: string, appId: number, now: number): Promise<void>;
  playerSeen(userId: string, appId: number, now: number): Promise<void>;
  sessionSaved(
    userId: string,
    sessionId: string,
    seconds: number,
    sessionTime: number,
    launchCount: number,
    now: number,
  ): Promise<void>;
  recordFact(userId: string, fact: Fact, now: number): Promise<void>;

  days(from: number, to: number): Promise<DayCounters[]>;
  /** Session counts by whole seconds of length, for sessions begun in the range. */
  sessionLengths(from: number, to: number): Promise<Map<number, number>>;
  /** Level 0 stands for "any level". */
  levels(from: number, to: number): Promise<LevelCounters[]>;
  /** The same per level and the set version the plays came from, for plays that told it. */
  levelVersions(from: number, to: number): Promise<LevelVersionCounters[]>;
  ads(from: number, to: number): Promise<AdCounter[]>;
  revenue(from: number, to: number): Promise<RevenueCounter[]>;
  player(userId: string): Promise<PlayerRecord | null>;
  sessions(userId: string, limit: number): Promise<SessionRecord[]>;
  apps(): Promise<number[]>;

  remoteValues(): Promise<Record<string, string>>;
  /** The console's values with the number of the change that set them (0: none yet). */
  remoteHead(): Promise<{ revision: number; values: Record<string, string> }>;
  remoteHistory(limit: number): Promise<RemoteChange[]>;
  remoteChange(id: number): Promise<RemoteChange | null>;
  /**
   * Records a new set of console values and returns the change; or null, changing nothing, when
   * `basedOn` is given and another change has come since that revision.
   */
  remoteSet(
    after: Record<string, string>,
    who: string,
    rollbackOf: number | null,
    now: number,
    basedOn?: number,
  ): Promise<RemoteChange | null>;

  /** The app's published level set, or null before its first. */
  levelHead(appId: number): Promise<LevelSetVersion | null>;
  /** The app's versions, newest first. */
  levelHistory(appId: number, limit: number): Promise<LevelSetVersion[]>;
  levelVersion(id: number): Promise<LevelSetVersion | null>;
  /**
   * Publishes a new version of the app's set; or null, changing nothing, when the app's latest
   * version is no longer `basedOn` (0: none).
   */
  levelPublish(
    appId: number,
    levels: LevelEntry[],
    who: string,
    note: string,
    rollbackOf: number | null,
    now: number,
    basedOn: number,
  ): Promise<LevelSetVersion | null>;

  saveLogin(hash: string, login: Login): Promise<void>;
  getLogin(hash: string, now: number): Promise<Login | null>;
  dropLogin(hash: string): Promise<void>;

  close(): Promise<void>;
}

/** How many sessions a player's page lists and each engine keeps per player. */
export const SESSIONS_KEPT = 100;
export const SESSION_RETENTION_MS = 90 * 86400000;
export const HISTORY_KEPT = 1000;
