// Runs the level rules' WebAssembly module off the event loop: a set's checks take seconds, and
// players' sockets must not wait for them. Answers one message per request, in order.
import fs from 'node:fs';
import { parentPort, workerData } from 'node:worker_threads';
import { type LevelRulesModule, callModule } from './module-call';

type Request =
  | { id: number; fn: 'check'; text: string; name: string; maxWork: number }
  | { id: number; fn: 'order'; ids: string[] }
  | { id: number; fn: 'validId'; text: string }
  | { id: number; fn: 'shipped'; text: string };

async function main(): Promise<void> {
  const modulePath: string = workerData.modulePath;
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const create = require(modulePath) as (options: object) => Promise<LevelRulesModule>;
  // The module's own loader would fetch() a path, which Node's fetch does not take.
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
  const m = await create({ wasmBinary, print: () => {}, printErr: () => {} });
  const call = (fn: string, ret: 'string' | 'number', texts: string[], numbers: number[] = []) =>
    callModule(m, fn, ret, texts, numbers);
  m.ccall('th_levels_start', null, [], []);
  const screens = String(call('th_levels_screens', 'string', []));
  parentPort!.postMessage({ ready: true, screens });
  parentPort!.on('message', (r: Request) => {
    let answer: string;
    try {
      if (r.fn === 'order')
        answer = String(call('th_levels_order', 'string', [JSON.stringify(r.ids)]));
      else if (r.fn === 'shipped')
        answer = JSON.stringify(String(call('th_levels_shipped', 'string', [r.text])));
      else if (r.fn === 'validId')
        answer = String(call('th_levels_valid_id', 'number', [r.text]) === 1);
      else answer = String(call('th_levels_check', 'string', [r.text, r.name], [r.maxWork]));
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
