/** The console's JSON API; the cookie rides along by itself, writes add the anti-forgery token. */

export class ApiError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly field?: string,
    /** The whole answer, for refusals that carry more (the current values of a stale edit). */
    readonly body: Record<string, any> = {},
  ) {
    super(message);
  }
}

let csrf = '';
let onLoggedOut: () => void = () => {};

export function whenLoggedOut(fn: () => void): void {
  onLoggedOut = fn;
}

async function call<T>(method: string, path: string, body?: unknown): Promise<T> {
  const headers: Record<string, string> = {};
  if (body !== undefined) headers['Content-Type'] = 'application/json';
  if (method !== 'GET') headers['X-CSRF-Token'] = csrf;
  const res = await fetch(`/console/api/${path}`, {
    method,
    headers,
    body: body === undefined ? undefined : JSON.stringify(body),
    credentials: 'same-origin',
  });
  const data = await res.json().catch(() => ({}));
  if (res.status === 401 && path !== 'login') onLoggedOut();
  if (!res.ok) throw new ApiError(res.status, data.error ?? res.statusText, data.field, data);
  return data as T;
}

export const get = <T>(path: string) => call<T>('GET', path);
export const put = <T>(path: string, body: unknown) => call<T>('PUT', path, body);
export const post = <T>(path: string, body: unknown) => call<T>('POST', path, body);

export interface Session {
  user: string;
  csrfToken: string;
  /** The server's date, the end of the pages' default range. */
  today: string;
}

export async function login(token: string, user: string): Promise<Session> {
  await post('login', { token, user });
  return (await resume())!;
}

/** After a reload: the login is still there when the cookie is. */
export async function resume(): Promise<Session | null> {
  try {
    const r = await get<Session>('session');
    csrf = r.csrfToken;
    return r;
  } catch {
    return null;
  }
}

export async function logout(): Promise<void> {
  await post('logout', {}).catch(() => undefined);
  csrf = '';
}

export interface DayRow {
  date: string;
  players: number;
  newPlayers: number;
  returningPlayers: number;
  sessions: number;
  newSessions: number;
  returningSessions: number;
  day1Retention: number | null;
  day7Retention: number | null;
}

export interface Overview {
  from: string;
  to: string;
  days: DayRow[];
  totals: {
    newPlayers: number;
    sessions: number;
    day1Retention: number | null;
    day7Retention: number | null;
    medianSessionSeconds: number | null;
  };
}

export interface LevelRow {
  level: number;
  players: number;
  starts: number;
  wins: number;
  losses: number;
  winRate: number | null;
  share: number | null;
}

export interface Ads {
  rows: {
    date: string;
    type: string;
    placement: string;
    shows: number;
    completions: number;
    failures: number;
  }[];
  revenue: { date: string; currency: string; revenue: number; impressions: number }[];
}

export interface Entry {
  rank: number;
  userId: string;
  name: string | null;
  score: number;
}

export interface Board {
  id: number;
  property: string;
  order: string;
  operator: string;
  reset: string;
  season: string;
  total: number;
  top: Entry[];
}

export interface Around {
  id: number;
  season: string;
  total: number;
  userId: string;
  rank: number;
  score: number | null;
  entries: Entry[];
}

export interface Player {
  userId: string;
  appId: number;
  createdAt: string | null;
  lastSeen: string | null;
  properties: { key: string; value: string; public: boolean }[];
  sessions: {
    id: string;
    startedAt: string;
    updatedAt: string;
    sessionTime: number;
    launchCount: number;
  }[];
  ranks: { id: number; season: string; rank: number; total: number }[];
  /** Group by experiment name. */
  experiments: Record<string, string>;
}

export interface RemoteView {
  values: Record<string, string>;
  fields: {
    key: string;
    type: string;
    value: string | null;
    file: string | null;
    console: string | null;
  }[];
  revision: number;
}

export interface Change {
  id: number;
  at: string;
  who: string;
  rollbackOf: number | null;
  changes: { key: string; before: string | null; after: string | null }[];
}

export interface LevelEntry {
  id: string;
  name: string;
  level: Record<string, any>;
}

export interface LevelSetVersion {
  id: number;
  appId: number;
  at: string;
  who: string;
  note: string;
  rollbackOf: number | null;
  levels: LevelEntry[];
}

export interface LevelsView {
  appId: number;
  revision: number;
  version: LevelSetVersion | null;
  order: { id: string; served: number }[] | null;
}

export interface Figures {
  players: number;
  starts: number;
  wins: number;
  losses: number;
  winRate: number | null;
  attemptsPerWin: number | null;
  stopShare: number | null;
}

export interface LevelPlace extends Figures {
  place: number;
  id: string;
  name: string;
  served: boolean;
  level: Record<string, any>;
  difficulty: number | null;
  shortest: number | null;
  winnable: boolean | null;
  versions: (Figures & { version: number; content: number })[];
}

export interface LevelFunnel {
  appId: number;
  from: string;
  to: string;
  places: LevelPlace[];
}

/** A set a publish would change a place of that players stand past. */
export interface PlaceWarning {
  place: number;
  before: string | null;
  after: string | null;
  players: number;
}
