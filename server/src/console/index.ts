import type http from 'node:http';
import path from 'node:path';
import type { Cluster, Redis } from 'ioredis';
import { GameConfig, SERVER_ROOT, appServed, effectiveLimits } from '../config';
import type { Logger } from '../log';
import { Storage, isStoreUnavailable, withDeadline } from '../storage/types';
import { Access, consoleToken, sameText } from './access';
import { counting } from './counting';
import { dayOf, dayText, parseDay } from './events';
import { Boards, ads, funnel, overview, resetText } from './figures';
import { RedisConsoleStore } from './redis-store';
import { FieldError, REMOTE_FIELDS, applyEdit, checkEdit, checkStored, servable } from './remote';
import { SqliteConsoleStore } from './sqlite-store';
import { StaticFiles } from './static';
import type { ConsoleStore, LevelEntry, LevelSetVersion, RemoteChange } from './store';
import { LevelRules, LevelRulesUnavailable } from '../levels/rules';
import { MAX_SET_BYTES, SetError, firstMoved, readLevels } from '../levels/set';
import { Experiment, ExperimentError, readExperiment } from '../experiments/model';
import { experimentReport } from '../experiments/report';
import { RedisExperimentStore } from '../experiments/redis-store';
import { Experiments } from '../experiments/service';
import { SqliteExperimentStore } from '../experiments/sqlite-store';
import type { ExperimentStore } from '../experiments/store';
import { LevelFunnel } from '../levels/funnel';

export interface ConsoleOptions {
  storage: Storage;
  config: GameConfig;
  /** The console's own connection, when the game runs on Redis. */
  redis?: Redis | Cluster;
  redisPrefix?: string;
  dataDir?: string;
  /** The CONSOLE_TOKEN setting; when unset, one is kept in `dataDir`. */
  token?: string;
  /** Values of the remote-configuration file, as served before the console's edits. */
  fileValues: () => Record<string, string>;
  secure: boolean;
  log: Logger;
  clock: () => number;
  uiDir?: string;
  /** The level rules that judge a set before it is published; the built module by default. */
  levelRules?: LevelRules;
}

/** The published level set as the game gets it, with the tag that names its version. */
export interface ServedLevels {
  version: number;
  levels: LevelEntry[];
  etag: string;
}

export interface StudioConsole {
  /** The game's storage, with the console counting what goes through it. */
  storage: Storage;
  /**
   * Remote configuration as the game gets it: the file, then the console's edits on top, then
   * the values of the experiments the token's player is in.
   */
  remoteConfig(playerToken?: string): Promise<Record<string, string>>;
  /**
   * The app's published level set (version 0, no levels, before its first), or the version the
   * token's player plays in an experiment.
   */
  levelSet(appId: number, playerToken?: string): Promise<ServedLevels>;
  /** Answers the request when it is for the console; false otherwise. */
  handle(req: http.IncomingMessage, res: http.ServerResponse, url: URL): boolean;
  store: ConsoleStore;
  experiments: Experiments;
  close(): Promise<void>;
}

const MAX_BODY = 16384;
/** How long a game's `GET /remote-config` waits for the store before it gets the last values. */
const REMOTE_VALUES_DEADLINE_MS = 500;
const MAX_SPAN_DAYS = 366;
const MAX_TOP = 100;

class HttpError extends Error {
  constructor(
    readonly status: number,
    message: string,
    readonly extra: Record<string, unknown> = {},
  ) {
    super(message);
  }
}

function send(res: http.ServerResponse, status: number, body: unknown, headers = {}) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    'X-Content-Type-Options': 'nosniff',
    ...headers,
  });
  res.end(text);
}

async function readJson(req: http.IncomingMessage, limit = MAX_BODY): Promise<unknown> {
  if (!/^application\/json\b/i.test(req.headers['content-type'] ?? '')) {
    throw new HttpError(415, 'the body must be application/json');
  }
  const chunks: Buffer[] = [];
  let size = 0;
  for await (const chunk of req) {
    size += (chunk as Buffer).length;
    if (size > limit) throw new HttpError(413, 'the body is too large');
    chunks.push(chunk as Buffer);
  }
  try {
    return JSON.parse(Buffer.concat(chunks).toString('utf8') || 'null');
  } catch {
    throw new HttpError(400, 'the body is not JSON');
  }
}

function changeView(c: RemoteChange) {
  const keys = [...new Set([...Object.keys(c.before), ...Object.keys(c.after)])].sort();
  return {
    id: c.id,
    at: new Date(c.at).toISOString(),
    who: c.who,
    rollbackOf: c.rollbackOf,
    before: c.before,
    after: c.after,
    changes: keys
      .filter((k) => c.before[k] !== c.after[k])
      .map((k) => ({ key: k, before: c.before[k] ?? null, after: c.after[k] ?? null })),
  };
}

function experimentView(e: Experiment) {
  const iso = (t: number | null) => (t === null ? null : new Date(t).toISOString());
  return {
    id: e.id,
    name: e.name,
    appId: e.appId,
    state: e.state,
    variants: e.variants,
    metric: e.metric,
    alpha: e.alpha,
    newPlayersOnly: e.newPlayersOnly,
    who: e.who,
    createdAt: iso(e.createdAt),
    startedAt: iso(e.startedAt),
    stoppedAt: iso(e.stoppedAt),
    rolledOut: e.rolledOut,
  };
}

function versionView(v: LevelSetVersion) {
  return {
    id: v.id,
    appId: v.appId,
    at: new Date(v.at).toISOString(),
    who: v.who,
    note: v.note,
    rollbackOf: v.rollbackOf,
    levels: v.levels,
  };
}

/** How far back the funnel is read to count the players a change of places concerns. */
const PLACE_DAYS = 90;

export async function openConsole(opts: ConsoleOptions): Promise<StudioConsole> {
  const { log, clock, config } = opts;
  let store: ConsoleStore;
  let experimentStore: ExperimentStore;
  let purgeTimer: NodeJS.Timeout | undefined;
  if (opts.redis) {
    if (opts.redis.status === 'wait') await opts.redis.connect();
    store = new RedisConsoleStore(opts.redis, opts.redisPrefix ?? 'th:');
    experimentStore = new RedisExperimentStore(opts.redis, opts.redisPrefix ?? 'th:');
  } else {
    const sqlite = new SqliteConsoleStore(
      opts.dataDir ? path.join(opts.dataDir, 'console.sqlite') : ':memory:',
    );
    sqlite.purge(clock());
    purgeTimer = setInterval(() => sqlite.purge(clock()), 3600000);
    purgeTimer.unref();
    store = sqlite;
    experimentStore = new SqliteExperimentStore(sqlite.database);
  }
  const experiments = new Experiments(experimentStore, opts.storage, store, log, clock);
  const dataDir = opts.dataDir ?? path.join(SERVER_ROOT, 'data');
  const access = new Access(consoleToken(opts.token, dataDir, log), store, opts.secure);
  const files = new StaticFiles(opts.uiDir ?? path.join(SERVER_ROOT, 'dist', 'console-ui'));
  const boards = new Boards(config, opts.storage);

  // The game must get its tuning even while the store does not answer: the console's values as
  // last read stay in service meanwhile, and a game waits for the store no longer than a moment.
  let refusedNote = '';
  const inService = (stored: Record<string, string>) => {
    const { values, refused } = servable(stored);
    const note = refused.join(', ');
    if (note && note !== refusedNote) {
      log.error('console: stored remote values the game cannot read are not served', {
        keys: refused,
      });
    }
    refusedNote = note;
    return values;
  };
  let lastEdits: Record<string, string> = inService(await store.remoteValues());
  let storeDown = false;
  const published = async () => {
    try {
      lastEdits = inService(await withDeadline(store.remoteValues(), REMOTE_VALUES_DEADLINE_MS));
      storeDown = false;
    } catch (err) {
      if (!storeDown)
        log.error(
          `console: remote values unreadable, serving the last ones: ${(err as Error).message}`,
        );
      storeDown = true;
    }
    return { ...opts.fileValues(), ...lastEdits };
  };
  const remoteConfig = async (playerToken?: string) => {
    const [values, groups] = await Promise.all([published(), experiments.forToken(playerToken)]);
    return { ...values, ...groups.values };
  };

  const range = (q: URLSearchParams) => {
    const today = dayOf(clock());
    const day = (name: string, fallback: number) => {
      const text = q.get(name);
      if (text === null || text === '') return fallback;
      const d = parseDay(text);
      if (d === null)
        throw new HttpError(400, `"${name}" must be a date YYYY-MM-DD`, { field: name });
      return d;
    };
    const to = day('to', today);
    const from = day('from', to - 29);
    if (from > to) throw new HttpError(400, '"from" is after "to"', { field: 'from' });
    if (to - from + 1 > MAX_SPAN_DAYS) {
      throw new HttpError(400, `a range spans at most ${MAX_SPAN_DAYS} days`, { field: 'from' });
    }
    return { from, to, today };
  };

  const int = (q: URLSearchParams, name: string, fallback: number, min: number, max: number) => {
    const text = q.get(name);
    if (text === null || text === '') return fallback;
    if (!/^-?\d{1,10}$/.test(text) || Number(text) < min || Number(text) > max) {
      throw new HttpError(400, `"${name}" must be a whole number from ${min} to ${max}`, {
        field: name,
      });
    }
    return Number(text);
  };

  const defaultApp = async (q: URLSearchParams) => {
    // Only apps the game serves: a client could once name any id, and the lowest stood first.
    const apps = (await store.apps()).filter((a) => appServed(config, a));
    // The configured app first; the view of any other is asked for by id.
    const app = int(q, 'app', config.appIds?.[0] ?? apps[0] ?? 1, -2147483648, 2147483647);
    return { app, apps };
  };

  const remoteView = async () => {
    const file = opts.fileValues();
    const head = await store.remoteHead();
    const { revision } = head;
    const edits = inService(head.values);
    return {
      values: { ...file, ...edits },
      fields: REMOTE_FIELDS.map((f) => ({
        key: f.key,
        type: f.type,
        value: edits[f.key] ?? file[f.key] ?? null,
        file: file[f.key] ?? null,
        console: edits[f.key] ?? null,
      })),
      revision,
    };
  };

  /** The revision a write was based on: every write names the one its form showed. */
  const basedOn = (body: Record<string, unknown>): number => {
    const r = body.revision;
    if (!Number.isSafeInteger(r) || (r as number) < 0) {
      throw new HttpError(400, '"revision" must be the revision the change was based on', {
        field: 'revision',
      });
    }
    return r as number;
  };

  const stale = async (message: string, field?: string) =>
    new HttpError(409, message, { ...(field ? { field } : {}), current: await remoteView() });

  /**
   * The one checked edit of the console's remote values, from the form or from a roll out. An
   * edit from a form older than the latest change still goes in on top of it, unless a field it
   * sets was changed meanwhile: then it would silently undo that change. Saves that touch other
   * fields take their turn: each round lost is another one's win. A roll out (no revision) goes
   * on top of whatever is current.
   */
  const editRemote = async (
    edit: Record<string, string | null>,
    who: string,
    revision: number | null,
  ): Promise<RemoteChange> => {
    let base: Record<string, string> | undefined;
    for (let attempt = 0; attempt < 100; attempt++) {
      const head = await store.remoteHead();
      if (revision !== null && head.revision !== revision) {
        base ??= revision === 0 ? {} : (await store.remoteChange(revision))?.after;
        const changed = Object.keys(edit).find(
          (k) =>
            base === undefined ||
            (head.values[k] !== base[k] && head.values[k] !== (edit[k] ?? undefined)),
        );
        if (changed !== undefined) {
          throw await stale(
            `"${changed}" was changed after revision ${revision}; see the current values`,
            changed,
          );
        }
      }
      // What an older release let in goes with the next save.
      const c = await store.remoteSet(
        applyEdit(servable(head.values).values, edit),
        who,
        null,
        clock(),
        head.revision,
      );
      if (!c) continue;
      log.info(`console: remote configuration change #${c.id} by "${who}"`);
      return c;
    }
    throw await stale('the configuration keeps changing; try again');
  };

  const experimentOf = async (id: string) => {
    const e = await experimentStore.get(Number(id));
    if (!e) throw new HttpError(404, `no experiment #${id}`);
    return e;
  };

  const rules = opts.levelRules ?? new LevelRules();
  const moduleFiles = new StaticFiles(
    path.dirname(rules.modulePath),
    false,
    path.basename(rules.modulePath),
    'The level rules module is not built: run "scripts/web levelrules".\n',
  );

  const appOf = (q: URLSearchParams) =>
    int(q, 'appId', config.appIds?.[0] ?? 1, -2147483648, 2147483647);

  const levelFunnel = new LevelFunnel(store, rules);
  const unavailable = async <T>(p: () => Promise<T>): Promise<T> => {
    try {
      return await p();
    } catch (err) {
      if (err instanceof LevelRulesUnavailable) throw new HttpError(503, err.message);
      throw err;
    }
  };

  const verdict = async (text: string, name: string) => {
    try {
      return await levelFunnel.verdict(text, name);
    } catch (err) {
      if (err instanceof LevelRulesUnavailable) throw new HttpError(503, err.message);
      throw err;
    }
  };

  /** Every level through the rules; all or nothing, a refusal names the level and the reason. */
  const checkSet = async (levels: LevelEntry[]) => {
    const out: { id: string; solution: unknown; difficulty: unknown; notes: unknown }[] = [];
    for (const l of levels) {
      const v = await verdict(JSON.stringify(l.level), l.id);
      if (!v.publishable) {
        throw new HttpError(422, `level "${l.id}": ${v.reason ?? 'refused'}`, {
          level: l.id,
          reason: v.reason ?? 'refused',
          ...(v.field ? { field: v.field } : {}),
        });
      }
      out.push({ id: l.id, solution: v.solution, difficulty: v.difficulty, notes: v.notes });
    }
    return out;
  };

  const order = async (levels: LevelEntry[]) => {
    try {
      return await rules.order(levels.map((l) => l.id));
    } catch (err) {
      if (err instanceof LevelRulesUnavailable) throw new HttpError(503, err.message);
      throw err;
    }
  };

  const placeWarning = async (before: LevelEntry[], after: LevelEntry[]) => {
    const moved = firstMoved(await order(before), await order(after));
    if (!moved) return null;
    // Players past that place: the most who started any later level in the funnel's days.
    const today = dayOf(clock());
    const counters = await store.levels(today - PLACE_DAYS + 1, today);
    const players = Math.max(
      0,
      ...counters.filter((c) => c.level > moved.place).map((c) => c.players),
    );
    return { ...moved, players };
  };

  const placeText = (w: {
    place: number;
    before: string | null;
    after: string | null;
    players: number;
  }) =>
    w.after === null
      ? `place ${w.place} ("${w.before}") would be removed, with ${w.players} players past it`
      : `place ${w.place} would play "${w.after}" instead of ${w.before === null ? 'nothing' : `"${w.before}"`}, with ${w.players} players past it`;

  /**
   * An older version published again (a roll back, a group's set rolled out): it must pass the
   * rules of today, and players past a place it changes are told of first, as for any publish.
   */
  const republish = async (
    target: LevelSetVersion,
    head: LevelSetVersion | null,
    revision: number,
    confirm: unknown,
    who: string,
    note: string,
    action: string,
  ) => {
    await checkSet(target.levels);
    const warning = await placeWarning(head?.levels ?? [], target.levels);
    if (warning && confirm !== true) {
      throw new HttpError(409, placeText(warning) + `; send "confirm": true to ${action}`, {
        warning,
      });
    }
    const v = await store.levelPublish(
      target.appId,
      target.levels,
      who,
      note,
      target.id,
      clock(),
      revision,
    );
    if (!v) throw await staleLevels(target.appId, 'the level set changed meanwhile');
    return { v, warning };
  };

  const levelsView = async (appId: number) => {
    const head = await store.levelHead(appId);
    return {
      appId,
      revision: head?.id ?? 0,
      version: head ? versionView(head) : null,
      order: rules.available() && head ? await order(head.levels) : null,
    };
  };

  const staleLevels = async (appId: number, message: string) =>
    new HttpError(409, `${message}; see the current set`, { current: await levelsView(appId) });

  const levelSet = async (appId: number, playerToken?: string): Promise<ServedLevels> => {
    const { levelSetVersion } = await experiments.forToken(playerToken, appId);
    const chosen = levelSetVersion === null ? null : await store.levelVersion(levelSetVersion);
    // A group's version serves as long as it is a version of this app's set.
    const head = chosen?.appId === appId ? chosen : await store.levelHead(appId);
    const version = head?.id ?? 0;
    return { version, levels: head?.levels ?? [], etag: `"levels-${appId}-${version}"` };
  };

  type Handler = (ctx: {
    req: http.IncomingMessage;
    res: http.ServerResponse;
    q: URLSearchParams;
    who: string;
    params: string[];
  }) => Promise<unknown>;

  const routes: { method: string; path: RegExp; write?: boolean; run: Handler }[] = [
    {
      method: 'GET',
      path: /^session$/,
      run: async ({ req }) => {
        const s = (await access.current(req))!;
        // The server's today, which pages take as the end of their default range.
        return { user: s.login.who, csrfToken: s.login.csrf, today: dayText(dayOf(clock())) };
      },
    },
    {
      method: 'POST',
      path: /^logout$/,
      write: true,
      run: async ({ req, res }) => {
        const s = (await access.current(req))!;
        await access.close(s.id);
        res.setHeader('Set-Cookie', access.cookie('', 0));
        return { ok: true };
      },
    },
    {
      method: 'GET',
      path: /^overview$/,
      run: async ({ q }) => {
        const { from, to, today } = range(q);
        return overview(store, from, to, today);
      },
    },
    {
      method: 'GET',
      path: /^funnel$/,
      run: async ({ q }) => {
        const { from, to } = range(q);
        return funnel(store, from, to);
      },
    },
    {
      method: 'GET',
      path: /^ads$/,
      run: async ({ q }) => {
        const { from, to } = range(q);
        return ads(store, from, to);
      },
    },
    {
      method: 'GET',
      path: /^leaderboards$/,
      run: async ({ q }) => {
        const { app, apps } = await defaultApp(q);
        const top = int(q, 'top', 10, 1, MAX_TOP);
        return { app, apps, boards: await boards.top(app, top, clock()) };
      },
    },
    {
      method: 'GET',
      path: /^leaderboards\/(\d{1,10})\/players\/([A-Za-z0-9_-]{1,64})$/,
      run: async ({ q, params }) => {
        const b = boards.board(Number(params[0]));
        if (!b) throw new HttpError(404, `no leaderboard ${params[0]}`);
        const users = await opts.storage.getUsers([params[1]]);
        const user = users.get(params[1]);
        if (!user) throw new HttpError(404, 'no such player');
        const around = int(q, 'around', 5, 0, 50);
        return boards.around(b, user.appId, params[1], around, clock());
      },
    },
    {
      method: 'GET',
      path: /^players\/([A-Za-z0-9_-]{1,64})$/,
      run: async ({ params }) => {
        const userId = params[0];
        const user = (await opts.storage.getUsers([userId])).get(userId);
        if (!user) throw new HttpError(404, 'no such player');
        const [props, seen, sessions, memberships, all] = await Promise.all([
          opts.storage.getProperties([userId], null),
          store.player(userId),
          store.sessions(userId, 50),
          experimentStore.memberships(userId),
          experimentStore.list(),
        ]);
        const names = new Map(all.map((e) => [e.id, e.name]));
        // The country goes out with every profile, in its own field.
        const publicKeys = new Set([
          'country',
          ...config.publicProperties,
          ...config.leaderboards.map((b) => b.property),
        ]);
        const ranks = await Promise.all(
          config.leaderboards.map(async (b) => {
            const key = boards.key(b, user.appId, clock());
            const [me, total] = await Promise.all([
              opts.storage.rankOf(key, userId),
              opts.storage.count(key),
            ]);
            return { id: b.id, season: key.season, rank: me?.rank ?? 0, total };
          }),
        );
        const iso = (t: number | null | undefined) => (t ? new Date(t).toISOString() : null);
        return {
          userId,
          appId: user.appId,
          createdAt: iso(seen?.createdAt),
          lastSeen: iso(seen?.lastSeen),
          properties: Object.entries(props.get(userId) ?? {})
            .sort(([a], [b]) => a.localeCompare(b))
            .map(([key, value]) => ({ key, value, public: publicKeys.has(key) })),
          sessions: sessions.map((s) => ({
            id: s.id,
            startedAt: iso(s.createdAt),
            updatedAt: iso(s.updatedAt),
            sessionTime: s.sessionTime,
            launchCount: s.launchCount,
          })),
          ranks,
          experiments: Object.fromEntries(
            memberships.map((m) => [names.get(m.experimentId) ?? `#${m.experimentId}`, m.group]),
          ),
        };
      },
    },
    {
      method: 'GET',
      path: /^limits$/,
      run: async () => ({
        ...effectiveLimits(config),
        leaderboards: config.leaderboards.map((b) => ({ ...b, reset: resetText(b) })),
        publicProperties: config.publicProperties,
      }),
    },
    { method: 'GET', path: /^remote-config$/, run: remoteView },
    {
      method: 'PUT',
      path: /^remote-config$/,
      write: true,
      run: async ({ req, who }) => {
        const body = await readJson(req);
        if (body === null || typeof body !== 'object' || Array.isArray(body)) {
          throw new HttpError(400, 'the body must be an object of field names to values');
        }
        const { revision: _, ...fields } = body as Record<string, unknown>;
        const revision = basedOn(body as Record<string, unknown>);
        let edit: Record<string, string | null>;
        try {
          edit = checkEdit(fields);
        } catch (err) {
          if (!(err instanceof FieldError)) throw err;
          throw new HttpError(400, err.message, { field: err.field });
        }
        await editRemote(edit, who, revision);
        return remoteView();
      },
    },
    {
      method: 'GET',
      path: /^remote-config\/history$/,
      run: async ({ q }) => {
        const limit = int(q, 'limit', 50, 1, 1000);
        return (await store.remoteHistory(limit)).map(changeView);
      },
    },
    {
      method: 'POST',
      path: /^remote-config\/rollback$/,
      write: true,
      run: async ({ req, who }) => {
        const body = await readJson(req);
        if (body === null || typeof body !== 'object' || Array.isArray(body)) {
          throw new HttpError(400, 'the body must be an object with "revision"');
        }
        const { id } = body as { id?: unknown };
        const revision = basedOn(body as Record<string, unknown>);
        // A roll back puts back every value of its time, so it waits for no one: it is refused
        // whenever anything changed since the history it was chosen from.
        const head = await store.remoteHead();
        if (head.revision !== revision) {
          throw await stale(
            `the configuration changed after revision ${revision}; see the current values`,
          );
        }
        let target: RemoteChange | null;
        if (id === undefined) {
          [target] = await store.remoteHistory(1);
          if (!target) throw new HttpError(409, 'there is no change to roll back');
        } else {
          if (!Number.isSafeInteger(id) || (id as number) < 1) {
            throw new HttpError(400, '"id" must be the number of a change', { field: 'id' });
          }
          target = await store.remoteChange(id as number);
          if (!target) throw new HttpError(404, `no change #${id}`);
        }
        // Rows written by an older release may hold what the game cannot read.
        try {
          checkStored(target.before);
        } catch (err) {
          if (!(err instanceof FieldError)) throw err;
          throw new HttpError(409, `change #${target.id} cannot be rolled back: ${err.message}`, {
            field: err.field,
          });
        }
        const c = await store.remoteSet(target.before, who, target.id, clock(), head.revision);
        if (!c) throw await stale('the configuration changed meanwhile; see the current values');
        log.info(`console: remote configuration change #${target.id} rolled back by "${who}"`);
        return { change: changeView(c), ...(await remoteView()) };
      },
    },
    { method: 'GET', path: /^levels$/, run: async ({ q }) => levelsView(appOf(q)) },
    {
      method: 'PUT',
      path: /^levels$/,
      write: true,
      run: async ({ req, who }) => {
        const body = await readJson(req, MAX_SET_BYTES);
        if (body === null || typeof body !== 'object' || Array.isArray(body)) {
          throw new HttpError(400, 'the body must be {appId, revision, note, levels}');
        }
        const b = body as Record<string, unknown>;
        const appId = b.appId;
        if (!Number.isSafeInteger(appId) || !appServed(config, appId as number)) {
          throw new HttpError(400, '"appId" must be an app this server serves', { field: 'appId' });
        }
        const revision = basedOn(b);
        const note = b.note ?? '';
        if (typeof note !== 'string' || note.length > 500) {
          throw new HttpError(400, '"note" is a text of up to 500 characters', { field: 'note' });
        }
        let levels: LevelEntry[];
        try {
          levels = readLevels(b.levels);
        } catch (err) {
          if (!(err instanceof SetError)) throw err;
          throw new HttpError(400, err.message, { field: err.field });
        }
        const checks = await checkSet(levels);
        const head = await store.levelHead(appId as number);
        if ((head?.id ?? 0) !== revision) {
          throw await staleLevels(
            appId as number,
            `the level set changed after revision ${revision}`,
          );
        }
        const warning = await placeWarning(head?.levels ?? [], levels);
        if (b.dryRun === true) return { dryRun: true, checks, warning };
        if (warning && b.confirm !== true) {
          throw new HttpError(409, placeText(warning) + '; send "confirm": true to publish', {
            warning,
            checks,
          });
        }
        const v = await store.levelPublish(
          appId as number,
          levels,
          who,
          note,
          null,
          clock(),
          revision,
        );
        if (!v) throw await staleLevels(appId as number, 'the level set changed meanwhile');
        log.info(`console: level set #${v.id} of app ${v.appId} published by "${who}"`);
        return { published: versionView(v), checks, warning, ...(await levelsView(v.appId)) };
      },
    },
    {
      method: 'GET',
      path: /^levels\/funnel$/,
      run: async ({ q }) => {
        const { from, to } = range(q);
        const appId = appOf(q);
        const places = await unavailable(() => levelFunnel.places(appId, from, to));
        return { appId, from: dayText(from), to: dayText(to), places };
      },
    },
    {
      method: 'GET',
      path: /^levels\/history$/,
      run: async ({ q }) => {
        const limit = int(q, 'limit', 20, 1, 200);
        return (await store.levelHistory(appOf(q), limit)).map(versionView);
      },
    },
    {
      method: 'POST',
      path: /^levels\/rollback$/,
      write: true,
      run: async ({ req, who }) => {
        const body = await readJson(req);
        if (body === null || typeof body !== 'object' || Array.isArray(body)) {
          throw new HttpError(400, 'the body must be {id, revision}');
        }
        const { id } = body as { id?: unknown };
        const revision = basedOn(body as Record<string, unknown>);
        if (!Number.isSafeInteger(id) || (id as number) < 1) {
          throw new HttpError(400, '"id" must be the number of a version', { field: 'id' });
        }
        const target = await store.levelVersion(id as number);
        if (!target) throw new HttpError(404, `no level set version #${id}`);
        const head = await store.levelHead(target.appId);
        if ((head?.id ?? 0) !== revision) {
          throw await staleLevels(target.appId, `the level set changed after revision ${revision}`);
        }
        const { v, warning } = await republish(
          target,
          head,
          revision,
          (body as { confirm?: unknown }).confirm,
          who,
          `roll back to #${target.id}`,
          'roll back',
        );
        log.info(`console: level set of app ${v.appId} rolled back to #${target.id} by "${who}"`);
        return { published: versionView(v), warning, ...(await levelsView(v.appId)) };
      },
    },
    {
      method: 'POST',
      path: /^levels\/check$/,
      write: true,
      run: async ({ req }) => {
        const body = (await readJson(req, MAX_SET_BYTES)) as { level?: unknown } | null;
        const level = body?.level;
        if (level === null || typeof level !== 'object' || Array.isArray(level)) {
          throw new HttpError(400, '"level" must be the level file\'s JSON object', {
            field: 'level',
          });
        }
        return verdict(JSON.stringify(level), 'level');
      },
    },
    {
      method: 'GET',
      path: /^experiments$/,
      run: async () => (await experimentStore.list()).map(experimentView),
    },
    {
      method: 'POST',
      path: /^experiments$/,
      write: true,
      run: async ({ req, who }) => {
        let e: ReturnType<typeof readExperiment>;
        try {
          e = readExperiment(await readJson(req), (a) => appServed(config, a));
        } catch (err) {
          if (!(err instanceof ExperimentError)) throw err;
          throw new HttpError(400, err.message, err.field ? { field: err.field } : {});
        }
        for (const [i, v] of e.variants.entries()) {
          if (v.levelSetVersion === undefined) continue;
          const version = await store.levelVersion(v.levelSetVersion);
          if (version?.appId !== e.appId) {
            throw new HttpError(
              400,
              `there is no level set version #${v.levelSetVersion} of app ${e.appId}`,
              {
                field: `variants[${i}].levelSetVersion`,
              },
            );
          }
        }
        // A player's page names groups by experiment.
        if ((await experimentStore.list()).some((x) => x.name === e.name)) {
          throw new HttpError(409, `there is an experiment "${e.name}" already`, { field: 'name' });
        }
        const made = await experimentStore.create({ ...e, createdAt: clock(), who });
        log.info(`console: experiment #${made.id} created by "${who}"`);
        return experimentView(made);
      },
    },
    {
      method: 'GET',
      path: /^experiments\/(\d{1,10})$/,
      run: async ({ params }) => {
        const e = await experimentOf(params[0]);
        const counts = await experimentStore.counters(e.id);
        return { ...experimentView(e), ...experimentReport(e, counts, dayOf(clock())) };
      },
    },
    {
      method: 'POST',
      path: /^experiments\/(\d{1,10})\/start$/,
      write: true,
      run: async ({ params, who }) => {
        const e = await experimentOf(params[0]);
        const r = await experimentStore.start(e.id, clock());
        if (r === null) throw new HttpError(404, `no experiment #${e.id}`);
        if ('state' in r)
          throw new HttpError(409, `experiment #${e.id} is ${r.state}; only a draft starts`);
        if ('conflict' in r) {
          const other = await experimentStore.get(r.conflict.experimentId);
          const name = other?.name ?? `#${r.conflict.experimentId}`;
          throw new HttpError(
            409,
            `"${r.conflict.value}" is already tested by the running experiment "${name}" (#${r.conflict.experimentId})`,
            { value: r.conflict.value, experiment: { id: r.conflict.experimentId, name } },
          );
        }
        log.info(`console: experiment #${e.id} started by "${who}"`);
        return experimentView(r.experiment);
      },
    },
    {
      method: 'POST',
      path: /^experiments\/(\d{1,10})\/stop$/,
      write: true,
      run: async ({ params, who }) => {
        const e = await experimentOf(params[0]);
        const r = await experimentStore.end(e.id, 'stopped', clock(), null);
        if (!r) throw new HttpError(404, `no experiment #${e.id}`);
        if (!r.ended)
          throw new HttpError(
            409,
            `experiment #${e.id} is ${r.experiment.state}; only a running one stops`,
          );
        log.info(`console: experiment #${e.id} stopped by "${who}"`);
        return experimentView(r.experiment);
      },
    },
    {
      method: 'POST',
      path: /^experiments\/(\d{1,10})\/rollout$/,
      write: true,
      run: async ({ req, params, who }) => {
        const e = await experimentOf(params[0]);
        const body = (await readJson(req)) as { variant?: unknown } | null;
        const variant = e.variants.find((v) => v.name === body?.variant);
        if (!variant) {
          throw new HttpError(
            400,
            `"variant" must be one of ${e.variants.map((v) => `"${v.name}"`).join(', ')}`,
            {
              field: 'variant',
            },
          );
        }
        if (e.state !== 'running' && e.state !== 'stopped') {
          throw new HttpError(
            409,
            `experiment #${e.id} is ${e.state}; only a running or stopped one rolls out`,
          );
        }
        // A group's level set goes out as a level set roll back does: checked by today's rules
        // again, players past a place it changes told of first, as a new version with its history.
        let levels: LevelSetVersion | null = null;
        if (variant.levelSetVersion !== undefined) {
          const target = await store.levelVersion(variant.levelSetVersion);
          if (!target)
            throw new HttpError(409, `level set version #${variant.levelSetVersion} is gone`);
          const head = await store.levelHead(target.appId);
          if (head?.id !== target.id) {
            levels = (
              await republish(
                target,
                head,
                head?.id ?? 0,
                (body as { confirm?: unknown } | null)?.confirm,
                who,
                `experiment "${e.name}": ${variant.name} rolled out`,
                'roll out',
              )
            ).v;
          }
        }
        // The values go through the console's own edit, so they have its history and roll back.
        const change =
          Object.keys(variant.values).length > 0
            ? await editRemote(variant.values, who, null)
            : null;
        const r = await experimentStore.end(e.id, 'rolled-out', clock(), variant.name);
        if (!r) throw new HttpError(404, `no experiment #${e.id}`);
        log.info(`console: experiment #${e.id} rolled out "${variant.name}" by "${who}"`);
        return {
          experiment: experimentView(r.experiment),
          change: change ? changeView(change) : null,
          levels: levels ? versionView(levels) : null,
          ...(await remoteView()),
        };
      },
    },
  ];

  const login = async (req: http.IncomingMessage, res: http.ServerResponse) => {
    const address = req.socket.remoteAddress ?? '?';
    const body = (await readJson(req)) as { token?: unknown; user?: unknown } | null;
    const token = typeof body?.token === 'string' ? body.token : '';
    // The token is checked before any allowance: a right one always gets in, however many
    // guesses come from elsewhere. Only failures spend the allowance.
    if (!token || token.length > 512 || !access.checkToken(token)) {
      if (!access.limiter.failure(address)) {
        return send(
          res,
          429,
          { error: 'too many failed logins; wait a minute' },
          { 'Retry-After': '60' },
        );
      }
      log.warn(`console: failed login from ${address}`);
      return send(res, 401, { error: 'wrong token' });
    }
    const name = typeof body?.user === 'string' ? body.user.trim() : '';
    if (name !== '' && !/^[\p{L}\p{N} ._@-]{1,40}$/u.test(name)) {
      throw new HttpError(400, 'a name is up to 40 letters, digits, blanks or . _ @ -', {
        field: 'user',
      });
    }
    const who = name || 'studio';
    const { cookie, login: l } = await access.open(who);
    log.info(`console: "${who}" logged in from ${address}`);
    send(res, 200, { csrfToken: l.csrf, user: who }, { 'Set-Cookie': cookie });
  };

  const api = async (req: http.IncomingMessage, res: http.ServerResponse, url: URL) => {
    const sub = url.pathname.slice('/console/api/'.length);
    if (sub === 'login') {
      if (req.method !== 'POST') throw new HttpError(405, 'method not allowed');
      return login(req, res);
    }
    const matching = routes.filter((r) => r.path.test(sub));
    if (matching.length === 0) throw new HttpError(404, 'not found');
    // Who is asking comes before anything about the request itself.
    const session = await access.current(req);
    if (!session) throw new HttpError(401, 'log in first');
    const route = matching.find((r) => r.method === req.method);
    if (!route) throw new HttpError(405, 'method not allowed');
    if (route.write) {
      const given = req.headers['x-csrf-token'];
      if (typeof given !== 'string' || !sameText(given, session.login.csrf)) {
        throw new HttpError(403, 'missing or wrong X-CSRF-Token');
      }
    }
    const params = route.path.exec(sub)!.slice(1);
    const body = await route.run({ req, res, q: url.searchParams, who: session.login.who, params });
    send(res, 200, body);
  };

  const handle = (req: http.IncomingMessage, res: http.ServerResponse, url: URL): boolean => {
    const p = url.pathname;
    if (p !== '/console' && !p.startsWith('/console/')) return false;
    if (p.startsWith('/console/api/')) {
      api(req, res, url).catch((err: unknown) => {
        if (res.headersSent) return;
        if (err instanceof HttpError)
          return send(res, err.status, { error: err.message, ...err.extra });
        if (isStoreUnavailable(err)) {
          log.error('console: store unavailable', {
            method: req.method,
            path: p,
            error: (err as Error).message,
          });
          return send(res, 503, { error: 'storage unavailable' });
        }
        log.error(`console: ${req.method} ${p} failed: ${(err as Error).stack ?? err}`);
        send(res, 500, { error: 'server error' });
      });
      return true;
    }
    const head = req.method === 'HEAD';
    if (req.method !== 'GET' && !head) {
      send(res, 405, { error: 'method not allowed' }, { Allow: 'GET, HEAD' });
      return true;
    }
    if (p === '/console') {
      res.writeHead(308, { Location: '/console/' });
      res.end();
      return true;
    }
    // The level rules module, for the editor to check and solve in the page itself.
    if (p.startsWith('/console/levelrules/')) {
      moduleFiles.serve(p.slice('/console/levelrules/'.length) || '-', res, head);
      return true;
    }
    files.serve(p.slice('/console/'.length), res, head);
    return true;
  };

  return {
    storage: counting(opts.storage, store, log, experiments),
    remoteConfig,
    levelSet,
    handle,
    store,
    experiments,
    close: async () => {
      if (purgeTimer) clearInterval(purgeTimer);
      await rules.close();
      await store.close();
    },
  };
}
