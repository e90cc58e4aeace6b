import assert from 'node:assert/strict';
import { describe, it } from 'node:test';
import { QuietLogger } from '../src/log';
import { Client, MemoryLog, startProcess, tempDir, waitFor } from './helpers';

const READY = /ready: listening on (http:\/\/127\.0\.0\.1:\d+)\/socket\.io\//;

describe('the log', () => {
  it('holds back a flood of one message and tells how many were held', () => {
    let t = 0;
    const cases: {
      label: string;
      lines: [string, string][];
      shown: string[];
      told: string[];
    }[] = [
      {
        label: 'one message past its allowance',
        lines: Array.from({ length: 5 }, () => ['warn', 'dropped a record'] as [string, string]),
        shown: ['warn dropped a record', 'warn dropped a record'],
        told: ['warn repeated 3 times in 10 s: dropped a record {"repeated":3}'],
      },
      {
        label: 'the window allowance over all messages',
        lines: [
          ['info', 'a'],
          ['info', 'b'],
          ['error', 'c'],
          ['error', 'c'],
        ],
        shown: ['info a', 'info b', 'error c'],
        told: ['error repeated 1 times in 10 s: c {"repeated":1}'],
      },
      {
        label: 'levels apart',
        lines: [
          ['info', 'x'],
          ['warn', 'x'],
          ['error', 'x'],
        ],
        shown: ['info x', 'warn x', 'error x'],
        told: [],
      },
    ];
    for (const c of cases) {
      const sink = new MemoryLog();
      const log = new QuietLogger(sink, {
        perMessage: 2,
        perWindow: 3,
        windowMs: 10000,
        now: () => t,
      });
      for (const [level, msg] of c.lines) log[level as 'info'](msg);
      assert.deepEqual(sink.lines, c.shown, c.label);
      // Within the window nothing more is said; the next line after it tells the count first.
      t += 9999;
      log.roll();
      assert.deepEqual(sink.lines, c.shown, c.label);
      t += 1;
      log.info('next');
      assert.deepEqual(sink.lines, [...c.shown, ...c.told, 'info next'], c.label);
    }
  });

  it('writes one JSON object a line, escapes what clients send and stays small under a flood', async () => {
    const { child, url, output } = await startProcess(
      { ...process.env, PORT: '0', HOST: '127.0.0.1', DATA_DIR: tempDir('log'), REDIS_URL: '' },
      READY,
    );
    // Event names that would be whole lines of their own if written as they came.
    const forged = 'x\n{"level":"error","msg":"forged"}';
    const clients = await Promise.all(Array.from({ length: 10 }, () => Client.open(url)));
    await Promise.all(
      clients.map(async (c) => {
        const gone = new Promise((ok) => c.socket.once('disconnect', ok));
        for (let i = 0; i < 250; i++) c.emit(forged, { k: i });
        await gone;
      }),
    );
    const exit = waitFor<number | null>('exit', (done) => child.on('exit', (code) => done(code)));
    child.kill('SIGTERM');
    assert.equal(await exit, 0);

    const lines = output().trimEnd().split('\n');
    const records = lines.map((l) => JSON.parse(l));
    assert.ok(!records.some((r) => r.msg === 'forged'), 'a client wrote a line of its own');
    const drops = records.filter((r) => r.msg === 'dropped a record');
    assert.equal(drops[0].event, forged.slice(0, 40));
    // Held lines are told once per window that held any (one, unless this machine is very slow).
    const told = records.filter((r) => /^repeated \d+ times in .*: dropped a record$/.test(r.msg));
    assert.ok(told.length > 0, 'the held lines are counted');
    assert.ok(drops.length <= 20 * told.length, `${drops.length} drop lines`);
    // Each socket is cut after 200 refusals: two thousand records or a few more were refused, and
    // the log holds a few dozen lines.
    const refused = drops.length + told.reduce((n, r) => n + r.repeated, 0);
    assert.ok(refused >= 2000 && refused <= 2500, `${refused} refused`);
    assert.ok(output().length < 64 * 1024, `${output().length} bytes of log`);
  });
});
