// Runs the level rules' WebAssembly module off the event loop: a set's checks take seconds, and
// players' sockets must not wait for them. Answers one message per request, in order.
import fs from 'node:fs';
import { parentPort, workerData } from 'node:worker_threads';

type Request =
  | { id: number; fn: 'check'; text: string; name: string; maxWork: number }
  | { id: number; fn: 'order'; ids: string[] }
  | { id: number; fn: 'validId'; text: string }
  | { id: number; fn: 'shipped'; text: string };

interface LevelRulesModule {
  ccall: (name: string, ret: string | null, args: string[], values: unknown[]) => unknown;
  _malloc: (n: number) => number;
  _free: (p: number) => void;
  stringToUTF8: (s: string, p: number, n: number) => void;
  lengthBytesUTF8: (s: string) => number;
  UTF8ToString: (p: number) => string;
}

async function main(): Promise<void> {
  const modulePath: string = workerData.modulePath;
  // eslint-disable-next-line @typescript-eslint/no-require-imports
  const create = require(modulePath) as (options: object) => Promise<LevelRulesModule>;
  // The module's own loader would fetch() a path, which Node's fetch does not take.
  const wasmBinary = fs.readFileSync(modulePath.replace(/\.js$/, '.wasm'));
  const m = await create({ wasmBinary, print: () => {}, printErr: () => {} });
  // Texts go in on the heap: a level of a megabyte would overrun the module's stack.
  const call = (fn: string, ret: 'string' | 'number', texts: string[], numbers: number[] = []) => {
    const ptrs = texts.map((t) => {
      const n = m.lengthBytesUTF8(t) + 1;
      const p = m._malloc(n);
      m.stringToUTF8(t, p, n);
      return p;
    });
    try {
      const args = [...ptrs, ...numbers];
      const r = m.ccall(
        fn,
        'number',
        args.map(() => 'number'),
        args,
      ) as number;
      return ret === 'string' ? m.UTF8ToString(r) : r;
    } finally {
      for (const p of ptrs) m._free(p);
    }
  };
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
