import type { Experiments } from '../experiments/service';
import type { Logger } from '../log';
import type { Storage } from '../storage/types';
import { factOf, sessionSeconds } from './events';
import type { ConsoleStore } from './store';

/**
 * Counts what the game stores as it is stored. The game's write comes first and stands on its
 * own: a failure to count is logged, never handed back to the player.
 */
export function counting(
  storage: Storage,
  store: ConsoleStore,
  log: Logger,
  experiments?: Experiments,
): Storage {
  const apps = new Map<string, number>();
  const note = (what: string) => (err: Error) =>
    log.error(`console: ${what} not counted: ${err.message}`);
  const appOf = async (userId: string) => {
    const known = apps.get(userId);
    if (known !== undefined) return known;
    const app = (await storage.getUsers([userId])).get(userId)?.appId ?? 0;
    if (apps.size > 100000) apps.clear();
    apps.set(userId, app);
    return app;
  };
  const overrides: Partial<Storage> = {
    async createUser(user, device) {
      await storage.createUser(user, device);
      apps.set(user.id, user.appId);
      await store.playerCreated(user.id, user.appId, user.createdAt).catch(note('new player'));
    },
    async touchUser(userId, device, now) {
      await storage.touchUser(userId, device, now);
      await appOf(userId)
        .then((app) => store.playerSeen(userId, app, now))
        .catch(note('visit'));
      await experiments?.visit(userId, now).catch(note('visit in experiments'));
    },
    async saveGameSession(userId, sessionId, newId, data, now) {
      const id = await storage.saveGameSession(userId, sessionId, newId, data, now);
      await appOf(userId)
        .then((app) => store.playerSeen(userId, app, now))
        .then(() =>
          store.sessionSaved(
            userId,
            id,
            sessionSeconds(data.sessionTime),
            data.sessionTime,
            data.launchCount,
            now,
          ),
        )
        .catch(note('game session'));
      await experiments?.visit(userId, now).catch(note('visit in experiments'));
      return id;
    },
    async appendLog(userId, appId, fields, now) {
      await storage.appendLog(userId, appId, fields, now);
      const fact = factOf(fields);
      if (fact) {
        await store.recordFact(userId, fact, now).catch(note('log'));
        await experiments?.fact(userId, fact, now).catch(note('log in experiments'));
      }
    },
  };
  // Bound once: every record the game handles reads a method or two through here.
  const bound = new Map<PropertyKey, unknown>();
  return new Proxy(storage, {
    get(target, prop) {
      if (Object.hasOwn(overrides, prop)) return overrides[prop as keyof Storage];
      const v = Reflect.get(target, prop, target);
      if (typeof v !== 'function') return v;
      let f = bound.get(prop);
      if (f === undefined) bound.set(prop, (f = v.bind(target)));
      return f;
    },
  });
}
