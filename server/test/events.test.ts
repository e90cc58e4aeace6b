import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import {
  Client,
  ENGINES,
  TestServer,
  WAIT_MS,
  initRecord,
  player,
  startTestServer,
  storeDump,
  storedLogs,
  testConfig,
} from './helpers';

function within<T>(p: Promise<T>, ms: number): Promise<T> {
  return Promise.race([
    p,
    new Promise<T>((_, reject) => setTimeout(() => reject(new Error(`not within ${ms} ms`)), ms)),
  ]);
}

const long = (n: number) => 'x'.repeat(n);
const manyKeys = (n: number) =>
  Object.fromEntries(Array.from({ length: n }, (_, i) => [`k${i}`, 'v']));
const board = { leaderBoardId: 1, from: 1, to: 10, properties: null };
const range = {
  leaderBoardId: 1,
  startScore: 0,
  startScoreInclusive: true,
  endScore: 10,
  endScoreInclusive: true,
  offset: 0,
  count: 10,
  properties: null,
};

/** Records that must be dropped whole, with the reason the client is told. */
const BAD: [string, string, unknown, string][] = [
  ['init_session', 'no record', undefined, 'invalid_record'],
  ['init_session', 'appId as text', initRecord({ appId: '42' }), 'invalid_record'],
  ['init_session', 'appId beyond int32', initRecord({ appId: 2 ** 31 }), 'invalid_record'],
  ['init_session', 'oversized token', initRecord({ accessToken: long(300) }), 'invalid_record'],
  ['init_session', 'properties not an array', initRecord({ properties: 'name' }), 'invalid_record'],
  ['log', 'a number as value', { level: 5, event: 'log_play' }, 'invalid_record'],
  ['log', 'too many keys', manyKeys(33), 'invalid_record'],
  ['log', 'oversized value', { event: long(513) }, 'invalid_record'],
  ['log', 'an array', ['event', 'x'], 'invalid_record'],
  ['log', 'a prototype key', JSON.parse('{"__proto__": "x"}'), 'invalid_record'],
  [
    'game_session',
    'negative time',
    { sessionTime: -1, launchCount: 1, sessionId: null, actions: [] },
    'invalid_record',
  ],
  [
    'game_session',
    'float actions',
    { sessionTime: 1, launchCount: 1, sessionId: null, actions: [1.5] },
    'invalid_record',
  ],
  [
    'game_session',
    'too many actions',
    { sessionTime: 1, launchCount: 1, sessionId: null, actions: Array(1001).fill(1) },
    'invalid_record',
  ],
  [
    'update_property',
    'value not text',
    { keyValues: { name: 1 }, properties: null },
    'invalid_record',
  ],
  [
    'update_property',
    'oversized value',
    { keyValues: { name: long(257) }, properties: null },
    'invalid_record',
  ],
  [
    'update_property',
    'key with a blank',
    { keyValues: { 'my name': 'x' }, properties: null },
    'invalid_record',
  ],
  [
    'update_property',
    'too many keys',
    { keyValues: manyKeys(33), properties: null },
    'invalid_record',
  ],
  [
    'update_property',
    'score not a number',
    { keyValues: { score: 'lots' }, properties: null },
    'invalid_value',
  ],
  [
    'update_property',
    'score not finite',
    { keyValues: { score: 'Infinity' }, properties: null },
    'invalid_value',
  ],
  [
    'update_property',
    'fractional increment',
    { keyValues: { wins: '1.5' }, properties: null },
    'invalid_value',
  ],
  [
    'update_property',
    'bad country',
    { keyValues: { country: 'France' }, properties: null },
    'invalid_value',
  ],
  ['leader_board', 'unknown board', { ...board, leaderBoardId: 99 }, 'unknown_board'],
  ['leader_board', 'rank 0', { ...board, from: 0 }, 'invalid_record'],
  ['leader_board', 'to before from', { ...board, from: 5, to: 2 }, 'invalid_record'],
  [
    'leader_board',
    'too many properties',
    { ...board, properties: Array(33).fill('name') },
    'invalid_record',
  ],
  [
    'my_rank',
    'negative window',
    { leaderBoardId: 1, above: -1, below: 1, properties: null },
    'invalid_record',
  ],
  ['fetch_rank', 'user id not text', { leaderBoardId: 1, userId: 5 }, 'invalid_record'],
  ['range_board', 'score not a number', { ...range, startScore: 'low' }, 'invalid_record'],
  ['range_board', 'negative offset', { ...range, offset: -1 }, 'invalid_record'],
  ['range_board', 'flag not a bool', { ...range, endScoreInclusive: 1 }, 'invalid_record'],
  ['user_info', 'oversized user id', { userId: long(65), properties: null }, 'invalid_record'],
  ['no_such_event', 'unknown event', {}, 'unknown_event'],
];

for (const engine of ENGINES) {
  describe(`records and replies (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      server = await startTestServer({
        engine: engine.name,
        config: testConfig({ limits: { maxPropertiesPerUser: 4, attachmentTimeoutMs: 300 } }),
        // On Redis the node writes its players' rate spending to the store every second: on a
        // loaded machine that write fell between two dumps that must show no record was written.
        rateShareMs: 3_600_000,
      });
    });
    after(() => server.close());

    it('drops each malformed record whole, logs it with the socket id and stays up', async () => {
      const c = await player(server, { name: 'before' });
      const dumpBefore = await storeDump(server);
      for (const [event, label, record, code] of BAD) {
        const err = await c.ask(event, record, 'server_error');
        assert.deepEqual([err.event, err.error], [event, code], `${event}: ${label}`);
      }
      // Nothing was written, the socket still works and its identity is unchanged.
      assert.equal(await storeDump(server), dumpBefore);
      const me = await c.ask('user_info', { userId: null, properties: ['name'] });
      assert.deepEqual([me.userInfo.id, me.userInfo.properties], [c.userId, { name: 'before' }]);
      const logged = server.log.lines.filter(
        (l) => l.startsWith('warn dropped a record') && l.includes(c.socket.id!),
      );
      assert.equal(logged.length, BAD.length);
      c.close();
    });

    it('refuses a binary record on every event and stays up', async () => {
      const c = await player(server, { name: 'before' });
      const dumpBefore = await storeDump(server);
      const events = [
        'init_session',
        'log',
        'game_session',
        'update_property',
        'leader_board',
        'my_rank',
        'fetch_rank',
        'range_board',
        'user_info',
      ];
      for (const event of events) {
        const err = await c.ask(event, Buffer.from('{}'), 'server_error');
        assert.deepEqual([err.event, err.error], [event, 'invalid_record'], event);
      }
      const nested = await c.ask(
        'update_property',
        { keyValues: null, properties: null, extra: [Buffer.alloc(1)] },
        'server_error',
      );
      assert.equal(nested.error, 'invalid_record');
      assert.equal(await storeDump(server), dumpBefore);
      const me = await c.ask('user_info', { userId: null, properties: ['name'] });
      assert.deepEqual(me.userInfo.properties, { name: 'before' });
      c.close();
    });

    it('drops a socket whose announced binary attachment never comes', async () => {
      const other = await player(server);
      const c = await player(server);
      const gone = new Promise<string>((resolve) => c.socket.once('disconnect', resolve));
      // A binary event packet announcing one attachment, and then nothing.
      c.socket.io.engine.send('51-["log",{"_placeholder":true,"num":0}]');
      assert.equal(await within(gone, WAIT_MS), 'transport close');
      assert.ok(server.log.lines.some((l) => l.includes('announced attachments never came')));
      const me = await other.ask('user_info', { userId: null, properties: null });
      assert.equal(me.userInfo.id, other.userId);
      other.close();
    });

    it('writes a property update all or nothing', async () => {
      const c = await player(server, { name: 'Ann' });
      // One bad score spoils the whole record, the good name included.
      const err = await c.ask(
        'update_property',
        { keyValues: { name: 'Bob', score: 'x' }, properties: null },
        'server_error',
      );
      assert.equal(err.error, 'invalid_value');
      // Over the per-player limit (4): nothing of the record is kept.
      c.emit('update_property', { keyValues: { a: '1', b: '2' }, properties: null });
      const full = await c.ask(
        'update_property',
        { keyValues: { name: 'Cy', c: '3', d: '4' }, properties: null },
        'server_error',
      );
      assert.equal(full.error, 'too_many_properties');
      const me = await c.ask('user_info', {
        userId: null,
        properties: ['name', 'a', 'b', 'c', 'd'],
      });
      assert.deepEqual(me.userInfo.properties, { name: 'Ann', a: '1', b: '2' });
      // Rewriting existing keys is always possible.
      c.emit('update_property', { keyValues: { name: 'Dee', a: '9' }, properties: null });
      const after = await c.ask('user_info', { userId: null, properties: ['name', 'a'] });
      assert.deepEqual(after.userInfo.properties, { name: 'Dee', a: '9' });
      c.close();
    });

    it('stores "log" maps as sent', async () => {
      const c = await player(server);
      c.emit('log', { level: '5', state: 'WIN', event: 'log_play' });
      c.emit('log', {
        product_id: 'gems',
        revenue: '0.99',
        currency: 'USD',
        event: 'in_app_purchase',
      });
      await c.settle();
      const logs = await storedLogs(server);
      assert.deepEqual(logs.slice(-2), [
        { level: '5', state: 'WIN', event: 'log_play' },
        { product_id: 'gems', revenue: '0.99', currency: 'USD', event: 'in_app_purchase' },
      ]);
      c.close();
    });

    it('gives a game session an id and updates it under that id', async () => {
      const a = await player(server);
      const first = await a.ask('game_session', {
        sessionTime: 3.5,
        launchCount: 1,
        sessionId: null,
        actions: [],
      });
      assert.deepEqual(Object.keys(first), ['id']);
      const again = await a.ask('game_session', {
        sessionTime: 9,
        launchCount: 1,
        sessionId: first.id,
        actions: [2],
      });
      assert.equal(again.id, first.id);
      // Another player cannot write into that session: it gets one of its own.
      const b = await player(server);
      const other = await b.ask('game_session', {
        sessionTime: 1,
        launchCount: 1,
        sessionId: first.id,
        actions: [],
      });
      assert.notEqual(other.id, first.id);
      a.close();
      b.close();
    });

    it('shows another player only public properties, and null for an unknown player', async () => {
      const a = await player(server, { name: 'Ann', email: 'ann@example.org', country: 'FR' });
      const b = await player(server);
      const seen = await b.ask('user_info', { userId: a.userId, properties: ['name', 'email'] });
      assert.deepEqual(seen, {
        userInfo: { id: a.userId, rank: 0, country: 'FR', properties: { name: 'Ann' } },
        userId: a.userId,
      });
      const nobody = await b.ask('user_info', { userId: 'ffffffffffffffff', properties: null });
      assert.deepEqual(nobody, { userInfo: null, userId: 'ffffffffffffffff' });
      a.close();
      b.close();
    });

    it('does not let one app read players of another', async () => {
      const a = await player(server, { name: 'Ann' });
      const other = await Client.open(server.url);
      await other.init({ appId: 7 });
      const seen = await other.ask('user_info', { userId: a.userId, properties: ['name'] });
      assert.equal(seen.userInfo, null);
      a.close();
      other.close();
    });
  });
}
