import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import { Client, ENGINES, TestServer, startTestServer } from './helpers';

for (const engine of ENGINES.filter((e) => e.name !== 'sqlite')) {
  describe(`two server nodes sharing Redis (${engine.name})`, { skip: engine.skip }, () => {
    let one: TestServer;
    let two: TestServer;
    before(async () => {
      one = await startTestServer({ engine: engine.name });
      two = await startTestServer({ engine: engine.name, prefix: one.prefix, clock: one.clock });
    });
    after(async () => {
      await one.close();
      await two.close();
    });

    it('shares players and boards, and delivers notifications across nodes', async () => {
      const a = await Client.open(one.url);
      await a.init({ appId: 77 });
      a.emit('update_property', { keyValues: { score: '100', name: 'Ann' }, properties: null });
      await a.settle();

      // The same token opens the same player on the other node.
      const again = await Client.open(two.url);
      again.token = a.token;
      assert.equal((await again.init({ appId: 77 })).userInfo.id, a.userId);
      again.close();

      const b = await Client.open(two.url);
      await b.init({ appId: 77 });
      b.emit('update_property', { keyValues: { score: '150', name: 'Bob' }, properties: ['name'] });
      const notice = await a.next('rank_notify');
      assert.deepEqual(
        [notice.above.id, notice.above.properties.name, notice.below.id, notice.rankBelowTo],
        [b.userId, 'Bob', a.userId, 2],
      );
      const board = await a.ask('leader_board', {
        leaderBoardId: 1,
        from: 1,
        to: 10,
        properties: null,
      });
      assert.deepEqual(
        board.userInfos.map((u: any) => u.id),
        [b.userId, a.userId],
      );
      a.close();
      b.close();
    });
  });
}
