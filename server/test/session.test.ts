import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { hashToken } from '../src/game';
import {
  Client,
  ENGINES,
  TestServer,
  initRecord,
  player,
  startTestServer,
  storeDump,
  testConfig,
} from './helpers';

for (const engine of ENGINES) {
  describe(`sessions and tokens (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({ tokenTtlDays: 30 }),
      });
    });
    after(() => server.close());

    it('creates a player on a first run and keeps it across reconnects with the issued token', async () => {
      const first = await Client.open(server.url);
      const reply = await first.init({ properties: ['name'] });
      assert.deepEqual(Object.keys(reply), ['accessToken', 'userInfo']);
      assert.deepEqual(Object.keys(reply.userInfo), ['id', 'rank', 'country', 'properties']);
      assert.match(reply.accessToken, /^[A-Za-z0-9_-]{43}$/);
      assert.equal(Buffer.from(reply.accessToken, 'base64url').length, 32);
      first.emit('update_property', { keyValues: { name: 'Ann' }, properties: null });
      await first.settle();
      first.close();

      // Second run: a new connection presents the saved token and launchCount 2.
      const second = await Client.open(server.url);
      second.token = first.token;
      const again = await second.init({ launchCount: 2, properties: ['name'] });
      assert.equal(again.userInfo.id, reply.userInfo.id);
      assert.equal(again.accessToken, reply.accessToken);
      assert.deepEqual(again.userInfo.properties, { name: 'Ann' });
      second.close();
    });

    it('answers a forged, foreign or expired token with a fresh player, never an existing one', async () => {
      const owner = await player(server, { name: 'Owner' });
      const cases: [string, Record<string, unknown>][] = [
        ['forged token of the right form', { accessToken: 'A'.repeat(43) }],
        ['malformed token', { accessToken: 'not a token!' }],
        ['the token with one character changed', { accessToken: flip(owner.token) }],
        ['a token of another app', { accessToken: owner.token, appId: 7 }],
      ];
      const seen = new Set<string>([owner.userId]);
      for (const [label, record] of cases) {
        const c = await Client.open(server.url);
        const reply = await c.ask('init_session', initRecord({ properties: ['name'], ...record }));
        assert.ok(!seen.has(reply.userInfo.id), label);
        assert.deepEqual(reply.userInfo.properties, {}, label);
        assert.notEqual(reply.accessToken, owner.token, label);
        seen.add(reply.userInfo.id);
        c.close();
      }
      // Past its lifetime the owner's own token no longer opens the account.
      server.clock.advance(31 * 86400000);
      try {
        const late = await Client.open(server.url);
        const reply = await late.ask('init_session', initRecord({ accessToken: owner.token }));
        assert.notEqual(reply.userInfo.id, owner.userId);
        late.close();
      } finally {
        server.clock.advance(-31 * 86400000);
      }
      owner.close();
    });

    it('acts only as the user the token names', async () => {
      const a = await player(server, { name: 'A', secret: 'a-private' });
      const b = await player(server, { name: 'B' });
      // B asks for A's private property and writes: only B's own data changes.
      b.emit('update_property', {
        keyValues: { name: 'B2', secret: 'b-private' },
        properties: null,
      });
      const other = await b.ask('user_info', { userId: a.userId, properties: ['name', 'secret'] });
      assert.deepEqual(other.userInfo.properties, { name: 'A' });
      const own = await a.ask('user_info', { userId: null, properties: ['name', 'secret'] });
      assert.deepEqual(own.userInfo.properties, { name: 'A', secret: 'a-private' });
      a.close();
      b.close();
    });

    it('refuses every event before the handshake, without effect', async () => {
      const c = await Client.open(server.url);
      const events: [string, unknown][] = [
        ['log', { event: 'x' }],
        ['game_session', { sessionTime: 1, launchCount: 1, sessionId: null, actions: [] }],
        ['update_property', { keyValues: { name: 'ghost' }, properties: null }],
        ['leader_board', { leaderBoardId: 1, from: 1, to: 10, properties: null }],
        ['my_rank', { leaderBoardId: 1, above: 1, below: 1, properties: null }],
        ['fetch_rank', { leaderBoardId: 1, userId: null }],
        ['user_info', { userId: null, properties: null }],
      ];
      for (const [event, record] of events) {
        const err = await c.ask(event, record, 'server_error');
        assert.deepEqual([err.event, err.error], [event, 'not_authenticated']);
      }
      assert.ok(
        server.log.lines.some((l) => l.includes(c.socket.id!) && l.includes('not_authenticated')),
      );
      assert.doesNotMatch(await storeDump(server), /ghost/);
      c.close();
    });

    it('keeps players across a server restart', async () => {
      const c = await player(server, { name: 'Kept' });
      c.close();
      const dir = server.dataDir;
      await server.close();
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({ tokenTtlDays: 30 }),
        dataDir: dir,
        prefix: server.prefix,
        clock: server.clock,
      });
      const back = await Client.open(server.url);
      back.token = c.token;
      const reply = await back.init({ properties: ['name'] });
      assert.deepEqual(
        [reply.userInfo.id, reply.userInfo.properties],
        [c.userId, { name: 'Kept' }],
      );
      back.close();
    });

    it('keeps tokens only as hashes and never logs them', async () => {
      const c = await player(server);
      const dump = await storeDump(server);
      assert.ok(!dump.includes(c.token), 'raw token found in the store');
      assert.ok(dump.includes(hashToken(c.token)), 'token hash missing from the store');
      assert.ok(!server.log.lines.some((l) => l.includes(c.token)));
      c.close();
    });
  });
}

function flip(token: string): string {
  const last = token[token.length - 1] === 'A' ? 'B' : 'A';
  return token.slice(0, -1) + last;
}
