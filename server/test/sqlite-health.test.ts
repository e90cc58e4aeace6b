import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type Database from 'better-sqlite3';
import { DEVICE, TestServer, startTestServer } from './helpers';

/** The engine's own connection: page limits and query-only mode hold for one connection only. */
function connectionOf(server: TestServer): Database.Database {
  return (server.storage as unknown as { db: Database.Database }).db;
}

async function health(server: TestServer): Promise<number> {
  return (await fetch(`${server.url}/healthz`)).status;
}

/** Ways the file stops taking writes, and how it takes them again. */
const FAULTS: {
  name: string;
  fail: (db: Database.Database, server: TestServer) => Promise<void>;
  heal: (db: Database.Database, server: TestServer) => Promise<void>;
}[] = [
  {
    // As on a full disk: rows that need a new page are refused, a row rewritten in place is not.
    name: 'a file that cannot grow',
    fail: async (db, server) => {
      db.pragma(`max_page_count = ${db.pragma('page_count', { simple: true })}`);
      let refused: unknown = null;
      for (let i = 0; i < 1000 && refused === null; i++) {
        await server.storage
          .appendLog('u1', 42, { event: 'fill', v: 'x'.repeat(2000) }, server.clock.now())
          .catch((err: unknown) => (refused = err));
      }
      assert.equal((refused as { code?: string })?.code, 'SQLITE_FULL');
    },
    heal: async (db, server) => {
      db.pragma('max_page_count = 1073741823');
      await server.storage.appendLog('u1', 42, { event: 'room again' }, server.clock.now());
    },
  },
  {
    name: 'a file that takes no write at all',
    fail: async (db) => {
      db.pragma('query_only = 1');
    },
    heal: async (db) => {
      db.pragma('query_only = 0');
    },
  },
];

describe('the health check and the SQLite file', () => {
  let server: TestServer;
  before(async () => {
    server = await startTestServer({ engine: 'sqlite' });
    await server.storage.createUser({ id: 'u1', appId: 42, createdAt: server.clock.now() }, DEVICE);
  });
  after(() => server.close());

  for (const f of FAULTS) {
    it(`reports ${f.name} as unavailable, and recovers`, async () => {
      const db = connectionOf(server);
      assert.equal(await health(server), 200);
      await f.fail(db, server);
      assert.equal(await health(server), 503);
      await f.heal(db, server);
      assert.equal(await health(server), 200);
    });
  }
});
