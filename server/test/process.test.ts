import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { SERVER_ROOT } from '../src/config';
import { Client, REDIS_URL, startProcess, tempDir, waitFor } from './helpers';

describe('the server process', () => {
  it('logs one ready line, serves, and stops cleanly on SIGTERM', async () => {
    const dataDir = tempDir('proc');
    const { child, url, output } = await startProcess(
      { ...process.env, PORT: '0', HOST: '127.0.0.1', DATA_DIR: dataDir, REDIS_URL: '' },
      /ready: listening on (http:\/\/127\.0\.0\.1:\d+)\/socket\.io\//,
    );
    assert.equal(
      output()
        .split('\n')
        .filter((l) => l.includes('ready')).length,
      1,
    );
    const c = await Client.open(url);
    await c.init();
    const exit = waitFor<number | null>('exit', (done) => child.on('exit', (code) => done(code)));
    child.kill('SIGTERM');
    assert.equal(await exit, 0);
    assert.ok(fs.existsSync(path.join(dataDir, 'towerhero.sqlite')));
    assert.ok(!output().includes(c.token), 'token in the log');
  });

  // Round-robin puts the three players on three workers for sure; by default each worker accepts
  // for itself, and what holds across workers holds whichever took whom.
  for (const policy of ['rr', '']) {
    it(
      `runs several workers on one port behind Redis, and refuses them on SQLite (${policy || 'default'} accepts)`,
      {
        skip: REDIS_URL ? false : 'TEST_REDIS_URL not set',
      },
      async () => {
        const main = path.join(SERVER_ROOT, 'dist', 'src', 'main.js');
        const env = {
          ...process.env,
          PORT: '0',
          HOST: '127.0.0.1',
          WORKERS: '3',
          NODE_CLUSTER_SCHED_POLICY: policy,
        };
        const refused = spawnSync(process.execPath, [main], {
          env: { ...env, DATA_DIR: tempDir('proc'), REDIS_URL: '' },
          encoding: 'utf8',
          timeout: 20000,
        });
        assert.notEqual(refused.status, 0);
        assert.match(refused.stderr, /WORKERS above 1 needs REDIS_URL/);

        const { child, url, output } = await startProcess(
          {
            ...env,
            DATA_DIR: tempDir('proc'),
            REDIS_URL,
            REDIS_PREFIX: `w${process.pid}${policy}:`,
          },
          /ready: listening on (http:\/\/127\.0\.0\.1:\d+)\/socket\.io\/ \(storage: redis, 3 workers\)/,
        );
        // The board and the notices span the workers.
        const clients: Client[] = [];
        for (let i = 0; i < 3; i++) {
          const c = await Client.open(url);
          await c.init({ appId: 5 });
          clients.push(c);
        }
        for (const [i, c] of clients.entries()) {
          c.emit('update_property', {
            keyValues: { score: String(10 * (i + 1)) },
            properties: null,
          });
          await c.settle();
        }
        const notice = await clients[0].next('rank_notify');
        assert.equal(notice.above.id, clients[1].userId);
        const board = await clients[0].ask('leader_board', {
          leaderBoardId: 1,
          from: 1,
          to: 10,
          properties: null,
        });
        assert.deepEqual(
          board.userInfos.map((u: any) => u.id),
          clients.map((c) => c.userId).reverse(),
        );
        const pids = new Set(output().match(/worker \d+/g) ?? []);
        assert.equal(pids.size, 0, 'no worker restarted');
        for (const c of clients) c.close();
        const exit = waitFor<number | null>('exit', (done) =>
          child.on('exit', (code) => done(code)),
        );
        child.kill('SIGTERM');
        assert.equal(await exit, 0);
        assert.equal(
          output()
            .split('\n')
            .filter((l) => l.includes('ready')).length,
          1,
        );
      },
    );
  }

  it('is started and stopped for end-to-end tests by the helper scripts', () => {
    const started = execFileSync(
      'bash',
      [path.join(SERVER_ROOT, 'scripts', 'start-test-server.sh')],
      {
        encoding: 'utf8',
        timeout: 30000,
      },
    );
    const vars = Object.fromEntries(
      started
        .trim()
        .split('\n')
        .map((l) => l.split('=') as [string, string]),
    );
    assert.match(vars.TH_SERVER_PORT, /^\d+$/);
    try {
      const health = execFileSync(
        process.execPath,
        [
          '-e',
          `fetch('http://127.0.0.1:${vars.TH_SERVER_PORT}/healthz').then(r => process.stdout.write(String(r.status)))`,
        ],
        { encoding: 'utf8', timeout: 10000 },
      );
      assert.equal(health, '200');
    } finally {
      execFileSync(
        'bash',
        [path.join(SERVER_ROOT, 'scripts', 'stop-test-server.sh'), vars.TH_SERVER_DIR],
        { timeout: 30000 },
      );
    }
    assert.ok(!fs.existsSync(vars.TH_SERVER_DIR));
    assert.throws(() => process.kill(Number(vars.TH_SERVER_PID), 0));
  });
});
