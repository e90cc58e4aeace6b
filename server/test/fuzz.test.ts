import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import crypto from 'node:crypto';
import fc from 'fast-check';
import { makeSchemas } from '../src/protocol';
import { Client, ENGINES, TestServer, player, startTestServer, testConfig } from './helpers';

/**
 * Any payload, on any event, in any order, from a player who shook hands and from one who did
 * not: the server stays up, answers every record it cannot take with "server_error", and goes
 * on serving the same socket and new ones. FUZZ_RUNS sets how many sequences are tried
 * (scripts/hardening asks for many more than the test run).
 */
const RUNS = Number(process.env.FUZZ_RUNS || 25);
/** Replays a failure: the seed a failed run printed. */
const SEED = process.env.FUZZ_SEED ? Number(process.env.FUZZ_SEED) : undefined;

/** Every event the server reads a record from. */
const RECORD_EVENTS = Object.keys(makeSchemas(testConfig()));

/** Nested arrays or objects deeper than any record allows. */
const deep = fc.integer({ min: 20, max: 2000 }).map((n) => {
  let v: unknown = 1;
  for (let i = 0; i < n; i++) v = i % 2 ? [v] : { k: v };
  return v;
});

const payload = fc.oneof(
  fc.jsonValue(),
  fc.anything(),
  deep,
  fc.uint8Array({ maxLength: 64 }).map((a) => Buffer.from(a)),
  fc.string({ maxLength: 2000 }),
  fc.record({ leaderBoardId: fc.integer(), from: fc.integer(), to: fc.integer() }),
);

const step = fc.record({
  event: fc.oneof(fc.constantFrom(...RECORD_EVENTS), fc.string({ maxLength: 20 })),
  payload,
});

/**
 * Waits until the server has handled everything `c` sent before: records are handled in order
 * per socket, and the fuzzer's own queries cannot name this id, so this reply is ours.
 */
async function settle(c: Client): Promise<void> {
  const marker = `fuzz-marker-${crypto.randomBytes(6).toString('hex')}`;
  c.emit('user_info', { userId: marker, properties: null });
  for (;;) {
    const reply = await c.next('user_info');
    if (reply && reply.userId === marker) return;
  }
}

/** A record nobody could take: not an object, or binary. */
function plainlyBad(v: unknown): boolean {
  return v === null || typeof v !== 'object' || Array.isArray(v) || Buffer.isBuffer(v);
}

for (const engine of ENGINES) {
  describe(`fuzzed records (${engine.name})`, { skip: engine.skip }, () => {
    let server: TestServer;
    before(async () => {
      // Every drop is answered; the fuzzer should not be cut off for sending what it was asked to.
      const config = testConfig({
        rateLimits: {
          session: { perSecond: 1000, burst: 1000 },
          write: { perSecond: 10000, burst: 10000 },
          query: { perSecond: 10000, burst: 10000 },
          disconnectAfterDrops: 100000,
        },
        // Every run makes new players from one address; the allowances have their own tests.
        abuseLimits: {
          newPlayersPerAddress: { perSecond: 1000000, burst: 1000000 },
          logsPerPlayer: { perSecond: 1000000, burst: 1000000 },
          logsPerAddress: { perSecond: 1000000, burst: 1000000 },
        },
      });
      server = await startTestServer({ engine: engine.name, config });
    });
    after(async () => {
      await server.close();
    });

    it('answers every bad record and keeps serving', async () => {
      const outcome = await fc.check(
        fc.asyncProperty(
          fc.array(step, { minLength: 1, maxLength: 30 }),
          fc.boolean(),
          async (steps, shook) => {
            const c = shook ? await player(server) : await Client.open(server.url);
            try {
              let expectErrors = 0;
              for (const s of steps) {
                c.emit(s.event, s.payload);
                if (RECORD_EVENTS.includes(s.event) && plainlyBad(s.payload)) expectErrors++;
              }
              if (!shook) await c.init();
              await settle(c);
              const errors = c.take('server_error');
              assert.ok(
                errors.length >= expectErrors,
                `${errors.length} server_error answers for ${expectErrors} plainly bad records`,
              );
              for (const e of errors) assert.equal(typeof e, 'object');
            } finally {
              c.close();
            }
            // A newcomer is still served.
            const fresh = await player(server);
            fresh.close();
          },
        ),
        { numRuns: RUNS, endOnFailure: true, seed: SEED },
      );
      if (outcome.failed) {
        const [steps, shook] = outcome.counterexample as [
          { event: string; payload: unknown }[],
          boolean,
        ];
        const brief = (v: unknown) => {
          let text: string;
          try {
            text = Buffer.isBuffer(v) ? `<${v.length} bytes>` : (JSON.stringify(v) ?? String(v));
          } catch {
            text = String(v);
          }
          return text.length > 120 ? `${text.slice(0, 120)}... (${text.length} chars)` : text;
        };
        const shown = steps
          .map((s) => `  ${JSON.stringify(s.event)} ${brief(s.payload)}`)
          .join('\n');
        assert.fail(
          `${String(outcome.errorInstance)}\nseed ${outcome.seed}, handshake ${shook}:\n${shown}`,
        );
      }
    });
  });
}
