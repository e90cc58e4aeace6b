// The level rules the level tools use, compiled to WebAssembly (scripts/web levelrules), asked
// from a worker thread. No rule is written again here: every verdict comes from the module.
import fs from 'node:fs';
import path from 'node:path';
import { Worker } from 'node:worker_threads';

/** The project's own build of the module, when `LEVELRULES_MODULE` is not set. */
export const DEFAULT_LEVELRULES_MODULE = path.resolve(
  __dirname,
  '../../../../build-levelrules/levelrules/levelrules.js',
);

export type { LevelVerdict } from './module-call';
import type { LevelVerdict } from './module-call';

export class LevelRulesUnavailable extends Error {}

/** A place in the play order: the level's id and its index in the set (-1: the shipped file). */
export interface Place {
  id: string;
  served: number;
}

type Pending = { resolve: (v: unknown) => void; reject: (e: Error) => void };

export class LevelRules {
  private worker?: Worker;
  private ready?: Promise<void>;
  private next = 1;
  private pending = new Map<number, Pending>();
  /** The screens every level is checked on, "WxH,...", once the module has started. */
  screens = '';

  constructor(
    readonly modulePath: string = process.env.LEVELRULES_MODULE || DEFAULT_LEVELRULES_MODULE,
  ) {}

  /** Whether the module has been built where this server looks for it. */
  available(): boolean {
    return (
      fs.existsSync(this.modulePath) && fs.existsSync(this.modulePath.replace(/\.js$/, '.wasm'))
    );
  }

  private start(): Promise<void> {
    if (this.ready) return this.ready;
    if (!this.available()) {
      return Promise.reject(
        new LevelRulesUnavailable(`the level rules module is not built (${this.modulePath})`),
      );
    }
    const worker = new Worker(path.join(__dirname, 'rules-worker.js'), {
      workerData: { modulePath: this.modulePath },
    });
    worker.unref();
    this.worker = worker;
    this.ready = new Promise<void>((resolve, reject) => {
      worker.on(
        'message',
        (m: {
          ready?: boolean;
          screens?: string;
          failed?: string;
          id?: number;
          answer?: string;
        }) => {
          if (m.ready) {
            this.screens = m.screens ?? '';
            resolve();
          } else if (m.failed) {
            reject(new LevelRulesUnavailable(`the level rules module did not start: ${m.failed}`));
          } else if (m.id !== undefined) {
            const p = this.pending.get(m.id);
            this.pending.delete(m.id);
            p?.resolve(JSON.parse(m.answer ?? 'null'));
          }
        },
      );
      const fail = (e: Error) => {
        reject(e);
        for (const p of this.pending.values()) p.reject(e);
        this.pending.clear();
        this.ready = undefined;
        this.worker = undefined;
      };
      worker.on('error', fail);
      worker.on('exit', (code) =>
        fail(new LevelRulesUnavailable(`the level rules worker stopped (${code})`)),
      );
    });
    return this.ready;
  }

  /** Loads, validates and solves one level's JSON text; `maxWork` above 0 lowers the search's bound. */
  check(text: string, name: string, maxWork = 0): Promise<LevelVerdict> {
    return this.call({ fn: 'check', text, name, maxWork }) as Promise<LevelVerdict>;
  }

  /**
   * The play order the game makes of a set's ids (content/LevelSet.h): the shipped levels at
   * their places, then the set's new ones.
   */
  async order(ids: string[]): Promise<Place[]> {
    const places = (await this.call({ fn: 'order', ids })) as Place[] | null;
    if (!places) throw new Error('the level ids are not a list of texts');
    return places;
  }

  /** The JSON text of the shipped level `id` (its file's stem), or null when none ships. */
  async shipped(id: string): Promise<string | null> {
    const text = (await this.call({ fn: 'shipped', text: id })) as string;
    return text === '' ? null : text;
  }

  /** Whether the game takes `id` as a level's id (the set's reader is tested against this). */
  async validId(id: string): Promise<boolean> {
    return (await this.call({ fn: 'validId', text: id })) === true;
  }

  private async call(request: Record<string, unknown>): Promise<unknown> {
    await this.start();
    const id = this.next++;
    return new Promise<unknown>((resolve, reject) => {
      this.pending.set(id, { resolve, reject });
      this.worker!.postMessage({ id, ...request });
    });
  }

  async close(): Promise<void> {
    const w = this.worker;
    this.worker = undefined;
    this.ready = undefined;
    if (w) await w.terminate();
  }
}
