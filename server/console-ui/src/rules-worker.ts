// The level rules' WebAssembly module in a worker of the page: a solve may take a moment, and the
// editor must stay live meanwhile. One answer per message, in order.
import { type LevelRulesModule, callModule } from '../../src/levels/module-call';

declare function importScripts(...urls: string[]): void;
declare const createLevelRules: (options: object) => Promise<LevelRulesModule>;

const BASE = '/console/levelrules/';
const scope = self as unknown as {
  onmessage: (e: MessageEvent) => void;
  postMessage: (m: unknown) => void;
};

const ready = (async () => {
  importScripts(`${BASE}levelrules.js`);
  const m = await createLevelRules({
    locateFile: (f: string) => BASE + f,
    print: () => {},
    printErr: () => {},
  });
  m.ccall('th_levels_start', null, [], []);
  return m;
})();

export type RulesRequest =
  | { id: number; fn: 'check'; text: string }
  | { id: number; fn: 'kinds' }
  | { id: number; fn: 'shipped'; text: string }
  | { id: number; fn: 'order'; ids: string[] }
  | { id: number; fn: 'view'; text: string }
  | { id: number; fn: 'generate'; seed: number; difficulty: number; towers: number; boss: boolean };

scope.onmessage = async (e: MessageEvent) => {
  const r = e.data as RulesRequest;
  try {
    const m = await ready;
    const answer =
      r.fn === 'check'
        ? callModule(m, 'th_levels_check', 'string', [r.text, 'level'], [0])
        : r.fn === 'kinds'
          ? callModule(m, 'th_levels_kinds', 'string', [])
          : r.fn === 'view'
            ? callModule(m, 'th_levels_view', 'string', [r.text])
            : r.fn === 'order'
              ? callModule(m, 'th_levels_order', 'string', [JSON.stringify(r.ids)])
              : r.fn === 'shipped'
                ? JSON.stringify(String(callModule(m, 'th_levels_shipped', 'string', [r.text])))
                : callModule(
                    m,
                    'th_levels_generate',
                    'string',
                    [],
                    [r.seed, r.difficulty, r.towers, r.boss ? 1 : 0, 0],
                  );
    scope.postMessage({ id: r.id, answer: JSON.parse(String(answer)) });
  } catch (err) {
    scope.postMessage({ id: r.id, error: String(err) });
  }
};
