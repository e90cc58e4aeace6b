// Runs the level rules' WebAssembly module off the event loop: a set's checks take seconds, and
// players' sockets must not wait for them. Answers one message per request, in order.
import fs from 'node:fs';
import { parentPort, workerData } from 'node:worker_threads';

type Request =
  | { id: number; fn: 'check'; text: string; name: string; maxWork: number }
  | { id: number; fn: 'order'; ids: string[] }
  | { id: number; fn: 'validId'; text: string };

type Check = (text: string, name: string, maxWork: number) => string;

async function main(): Promise<void> {
  const modulePath: string = workerData.modulePath;
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const create = require(modulePath) as (options: object) => Promise<{
    ccall: (name: string, ret: string | null, args: string[], values: unknown[]) => unknown;
    cwrap: (name: string, ret: string, args: string[]) => Check;
  }>;
  // The module's own loader would fetch() a path, which Node's fetch does not take.
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
  const m = await create({ wasmBinary, print: () => {}, printErr: () => {} });
  m.ccall('th_levels_start', null, [], []);
  const check = m.cwrap('th_levels_check', 'string', ['string', 'string', 'number']);
  const order = m.cwrap('th_levels_order', 'string', ['string']) as unknown as (
    ids: string,
  ) => string;
  const screens = String(m.ccall('th_levels_screens', 'string', [], []));
  parentPort!.postMessage({ ready: true, screens });
  parentPort!.on('message', (r: Request) => {
    let answer: string;
    try {
      if (r.fn === 'order') answer = order(JSON.stringify(r.ids));
      else if (r.fn === 'validId')
        answer = String(m.ccall('th_levels_valid_id', 'number', ['string'], [r.text]) === 1);
      else answer = check(r.text, r.name, r.maxWork);
    } catch (e) {
      answer = JSON.stringify({
        loaded: false,
        publishable: false,
        reason: `the check failed: ${String(e)}`,
      });
    }
    parentPort!.postMessage({ id: r.id, answer });
  });
}

main().catch((e) => {
  parentPort!.postMessage({ failed: String(e) });
});
