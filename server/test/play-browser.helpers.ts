import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import { after, before } from 'node:test';
import type { Browser, BrowserContext, CDPSession, Frame, Page } from 'playwright-core';
import assert from 'node:assert/strict';
import { type TestServer, startTestServer } from './helpers';
import { launch } from './console-browser.helpers';

// The game's browser build, played on a phone-sized page the way a finger plays it. The build
// comes from scripts/web; without one the test is skipped (scripts/test builds it first).
export const ROOT = path.resolve(__dirname, '../../..');
export const WEB_DIR = process.env.WEB_DIR || path.join(ROOT, 'build-web');
export const SITE = fs.existsSync(path.join(WEB_DIR, 'site/index.html'))
  ? path.join(WEB_DIR, 'site')
  : WEB_DIR;
export const built = fs.existsSync(path.join(SITE, 'index.html'));
export const noBuild = built ? false : `no browser build in ${WEB_DIR} (run scripts/web)`;

export const APP_ID = /^tovrenAppId=(.*)$/m
  .exec(fs.readFileSync(path.join(ROOT, 'assets/Resources/tovren-service.txt'), 'utf8'))![1]
  .trim();
export const SOLUTIONS = JSON.parse(
  fs.readFileSync(path.join(ROOT, 'levels/solutions.json'), 'utf8'),
);

// A phone-sized page at a phone's pixel ratio, touched by a finger, its browser in English: the
// game follows the browser's languages, which would otherwise be the test machine's.
export const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
  locale: 'en-US',
};

export interface Point {
  x: number;
  y: number;
}
export interface State {
  scene: string;
  level: number;
  heroStrength: number | null;
  heroReady: boolean;
  coins: number;
  gems: number;
  levelSet: { source: string; version: number };
}

export const state = (page: Page) =>
  page.evaluate(() => (globalThis as any).towerhero.state() as State);

export async function until<T>(
  what: string,
  probe: () => Promise<T | null | undefined | false>,
  ms = 20000,
) {
  const end = Date.now() + ms;
  for (;;) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

export const point = (page: Page, expr: string) =>
  until(expr, () =>
    page.evaluate((e) => (globalThis as any).towerhero[e.f](...e.a) as Point | null, parse(expr)),
  );

export function parse(expr: string) {
  const m = /^(\w+)\((.*)\)$/.exec(expr)!;
  return { f: m[1], a: m[2] ? JSON.parse(`[${m[2]}]`) : [] };
}

export async function touch(
  cdp: CDPSession,
  type: 'touchStart' | 'touchMove' | 'touchEnd',
  p?: Point,
) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
  });
}

export async function tap(cdp: CDPSession, p: Point) {
  await touch(cdp, 'touchStart', p);
  await new Promise((r) => setTimeout(r, 80));
  await touch(cdp, 'touchEnd');
}

// A finger on the hero, carried over about a third of a second, lifted on the floor.
export async function drag(cdp: CDPSession, from: Point, to: Point) {
  await touch(cdp, 'touchStart', from);
  for (let i = 1; i <= 12; i++) {
    const k = i / 12;
    await touch(cdp, 'touchMove', {
      x: from.x + (to.x - from.x) * k,
      y: from.y + (to.y - from.y) * k,
    });
    await new Promise((r) => setTimeout(r, 25));
  }
  await touch(cdp, 'touchEnd');
}

export async function tapButton(page: Page, cdp: CDPSession, name: string) {
  await tap(cdp, await point(page, `buttonPoint(${JSON.stringify(name)})`));
}

// The game's page in a new tab, up to its first frame; errors collects the page's own.
export async function openGame(context: BrowserContext, server: TestServer) {
  const page = await context.newPage();
  const errors: string[] = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const cdp = await context.newCDPSession(page);
  await page.goto(`${server.url}/play/`);
  await until('the first frame', () =>
    page.evaluate(() => (globalThis as any).towerhero.firstFrameMs),
  );
  return { page, cdp, errors };
}

// From the menu: level 1 played by touch as its solution says, up to the win screen. `drops`
// stops after that many drops, in the middle of the level.
export async function winLevel1(page: Page, cdp: CDPSession, drops = Infinity) {
  await until('the menu', async () => (await state(page)).scene === 'Menu');
  await tapButton(page, cdp, 'Play');
  await until('level 1', async () => (await state(page)).scene === 'Playing Scene');
  assert.equal((await state(page)).level, 1);
  // A weapon offer may come up first: "No thanks".
  const offer = await until('the weapon offer or the hero', async () => {
    const close = await page.evaluate(() => (globalThis as any).towerhero.buttonPoint('Close'));
    return close ?? ((await state(page)).heroReady ? 'ready' : null);
  });
  if (offer !== 'ready') await tap(cdp, offer);

  const solution: string = SOLUTIONS['Level 001.json'];
  let strength = (await state(page)).heroStrength!;
  for (const drop of solution.split(',').slice(0, drops)) {
    const [t, f] = drop.split(':').map(Number);
    await until('the hero free to move', async () => (await state(page)).heroReady);
    const from = await point(page, 'heroPoint()');
    const to = await point(page, `dropPoint(${t},${f})`);
    await drag(cdp, from, to);
    // He fought: his number moved (up on a win), or the level ended.
    await until(`the fight on ${drop}`, async () => {
      const s = await state(page);
      return s.scene !== 'Playing Scene' || (s.heroStrength !== strength && s.heroReady);
    });
    const s = await state(page);
    if (s.scene === 'Playing Scene') {
      assert.ok(s.heroStrength! > strength, `the hero won on ${drop}`);
      strength = s.heroStrength!;
    }
  }
  if (drops === Infinity)
    await until('the win screen', async () => (await state(page)).scene === 'Win');
}

// A loopback port free now, for a server to be stopped and started again where it was (the
// page's storage and service worker belong to its origin).
export function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.on('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address() as net.AddressInfo;
      s.close(() => resolve(port));
    });
  });
}

// The page hidden or shown again, as when the phone's owner switches apps.
export const setHidden = (page: Page | Frame, hidden: boolean) =>
  page.evaluate((h) => {
    const doc = (globalThis as any).document;
    Object.defineProperty(doc, 'hidden', { configurable: true, get: () => h });
    doc.dispatchEvent(new Event('visibilitychange'));
  }, hidden);

/** Puts the page away, as a phone's owner leaves the app, and waits until the save that starts
 * has reached the browser's storage. */
export async function putAwayAndSaved(page: Page | Frame) {
  const saved = await page.evaluate(() => (globalThis as any).towerhero.saves());
  await setHidden(page, true);
  await until('the save', () =>
    page.evaluate(
      (n) => (globalThis as any).towerhero.saves() > n && !(globalThis as any).towerhero.saving(),
      saved,
    ),
  );
}

// The build the service worker in charge of the page serves, once one is.
export const controlledBy = (page: Page) =>
  until('the service worker in charge', () =>
    page.evaluate(() => (globalThis as any).towerhero.build() as Promise<string | null>),
  );

// The game's data folder as the browser's storage holds it (Emscripten's IndexedDB file system,
// a database named after the folder): each entry's path with its time and a file's text.
export const storedFolder = (page: Page) =>
  page.evaluate(
    () =>
      new Promise<Record<string, { timestamp: number; text: string | null }>>((resolve, reject) => {
        const open = (globalThis as any).indexedDB.open('/data');
        open.onerror = () => reject(open.error);
        open.onsuccess = () => {
          const db = open.result;
          const store = db.transaction('FILE_DATA').objectStore('FILE_DATA');
          const keys = store.getAllKeys();
          const values = store.getAll();
          values.onerror = () => reject(values.error);
          values.onsuccess = () => {
            db.close();
            const out: Record<string, { timestamp: number; text: string | null }> = {};
            (keys.result as string[]).forEach((k, i) => {
              const v = values.result[i];
              out[k] = {
                timestamp: Number(v.timestamp),
                text: v.contents ? new TextDecoder().decode(v.contents) : null,
              };
            });
            resolve(out);
          };
        };
      }),
  );

// A file of the game's data folder as the browser's storage holds it; null when it holds none.
export const storedFile = async (page: Page, file: string) =>
  (await storedFolder(page))[file]?.text ?? null;

/**
 * A game server on SQLite that serves the browser build, and a browser, for the tests of the
 * describe block that calls it: both are there once its `before` has run, and put away after.
 */
export function gameServerAndBrowser(): { server: TestServer; browser: Browser } {
  const held = {} as { server: TestServer; browser: Browser };
  const saved = process.env.WEB_DIR;
  before(async () => {
    process.env.WEB_DIR = WEB_DIR;
    held.server = await startTestServer({ engine: 'sqlite' });
    held.browser = await launch();
  });
  after(async () => {
    if (saved === undefined) delete process.env.WEB_DIR;
    else process.env.WEB_DIR = saved;
    await held.browser?.close();
    await held.server?.close();
  });
  return held;
}
