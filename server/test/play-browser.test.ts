import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Browser, BrowserContext, CDPSession, Page } from 'playwright-core';
import { type TestServer, startTestServer, storedLogs } from './helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { Studio } from './console-api.helpers';
import { LevelRules } from '../src/levels/rules';

// The game's browser build, played on a phone-sized page the way a finger plays it. The build
// comes from scripts/web; without one the test is skipped (scripts/test builds it first).
const ROOT = path.resolve(__dirname, '../../..');
const WEB_DIR = process.env.WEB_DIR || path.join(ROOT, 'build-web');
const built = ['index.html', 'site/index.html'].some((f) => fs.existsSync(path.join(WEB_DIR, f)));
const noBuild = built ? false : `no browser build in ${WEB_DIR} (run scripts/web)`;

const APP_ID = /^tovrenAppId=(.*)$/m
  .exec(fs.readFileSync(path.join(ROOT, 'assets/Resources/tovren-service.txt'), 'utf8'))![1]
  .trim();
const SOLUTIONS = JSON.parse(fs.readFileSync(path.join(ROOT, 'levels/solutions.json'), 'utf8'));
const LEVEL_1 = JSON.parse(
  fs.readFileSync(path.join(ROOT, 'assets/Resources/Prefab/Level/Level 001.json'), 'utf8'),
);
// Publishing checks every level with the level rules module.
const noModule = new LevelRules().available()
  ? false
  : 'the level rules module is not built (scripts/web levelrules)';

// A phone-sized page at a phone's pixel ratio, touched by a finger.
const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
};

interface Point {
  x: number;
  y: number;
}
interface State {
  scene: string;
  level: number;
  heroStrength: number | null;
  heroReady: boolean;
  coins: number;
  gems: number;
  levelSet: { source: string; version: number };
}

const state = (page: Page) => page.evaluate(() => (globalThis as any).towerhero.state() as State);

async function until<T>(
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

const point = (page: Page, expr: string) =>
  until(expr, () =>
    page.evaluate((e) => (globalThis as any).towerhero[e.f](...e.a) as Point | null, parse(expr)),
  );

function parse(expr: string) {
  const m = /^(\w+)\((.*)\)$/.exec(expr)!;
  return { f: m[1], a: m[2] ? JSON.parse(`[${m[2]}]`) : [] };
}

async function touch(cdp: CDPSession, type: 'touchStart' | 'touchMove' | 'touchEnd', p?: Point) {
  await cdp.send('Input.dispatchTouchEvent', {
    type,
    touchPoints: p ? [{ x: p.x, y: p.y, id: 1, radiusX: 4, radiusY: 4, force: 1 }] : [],
  });
}

async function tap(cdp: CDPSession, p: Point) {
  await touch(cdp, 'touchStart', p);
  await new Promise((r) => setTimeout(r, 80));
  await touch(cdp, 'touchEnd');
}

// A finger on the hero, carried over about a third of a second, lifted on the floor.
async function drag(cdp: CDPSession, from: Point, to: Point) {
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

async function tapButton(page: Page, cdp: CDPSession, name: string) {
  await tap(cdp, await point(page, `buttonPoint(${JSON.stringify(name)})`));
}

// The page hidden or shown again, as when the phone's owner switches apps.
const setHidden = (page: Page, hidden: boolean) =>
  page.evaluate((h) => {
    const doc = (globalThis as any).document;
    Object.defineProperty(doc, 'hidden', { configurable: true, get: () => h });
    doc.dispatchEvent(new Event('visibilitychange'));
  }, hidden);

// The game's page in a new tab, up to its first frame; errors collects the page's own.
async function openGame(context: BrowserContext, server: TestServer) {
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

describe('the game in a phone browser', { skip: noBrowser || noBuild }, () => {
  let server: TestServer;
  let browser: Browser;
  let context: BrowserContext;
  const saved = process.env.WEB_DIR;

  before(async () => {
    process.env.WEB_DIR = WEB_DIR;
    server = await startTestServer({ engine: 'sqlite' });
    browser = await launch();
    context = await browser.newContext(PHONE);
  });
  after(async () => {
    if (saved === undefined) delete process.env.WEB_DIR;
    else process.env.WEB_DIR = saved;
    await context?.close();
    await browser?.close();
    await server?.close();
  });

  it('plays level 1 by touch, wins, and finds the progress kept after a reload', async (t) => {
    const { page, cdp, errors } = await openGame(context, server);
    // The page is crisp: its canvas has the device's pixels.
    const size = await page.evaluate(() => {
      const c = (globalThis as any).document.querySelector('canvas');
      return [c.width, c.height];
    });
    assert.deepEqual(size, [390 * 3, 844 * 3]);

    // The encrypted preference records come out byte for byte as the desktop build writes them
    // (these are `build/bin/tovren encrypt TEXT` with the build resource's key).
    const vectors: [string, string][] = [
      ['', 'ABgaw922NOM='],
      ['remote_pref', '3DCedEMnazDxrmFCug+oEA=='],
      ['Grüße, 勇者!', 'IKi4+qRn/lz/6LrxgspVewAYGsPdtjTj'],
      [
        '{"AccessToken":null,"LaunchCount":1,"UserInfo":null,"RemoteConfigId":0}',
        'qsFmWFHnPINe+gjdMeOLI6ZkyaSlLez3nRTUgkV2Pu+7jwNHC9DsGNfAXX/Dty4KBdQ/dwA8OrU8v6rR5iVyeTLGzxeuAnqx',
      ],
    ];
    for (const [plain, cipher] of vectors) {
      const got = await page.evaluate((p) => (globalThis as any).towerhero.encrypt(p), plain);
      assert.equal(got, cipher, `encrypt(${JSON.stringify(plain)})`);
    }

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

    const drops: string = SOLUTIONS['Level 001.json'];
    let strength = (await state(page)).heroStrength!;
    for (const drop of drops.split(',')) {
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
    await until('the win screen', async () => (await state(page)).scene === 'Win');
    // Reported, not asserted: the time the game's frames take in headless Chromium.
    const times: number[] = await page.evaluate(() => (globalThis as any).towerhero.frameTimes());
    const sorted = [...times].sort((a, b) => a - b);
    const p = (q: number) =>
      sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))].toFixed(2);
    const first = await page.evaluate(() => (globalThis as any).towerhero.firstFrameMs);
    t.diagnostic(
      `first frame ${Math.round(first)} ms; ${times.length} frames of play: p50 ${p(0.5)} ms, p99 ${p(0.99)} ms`,
    );
    const won = await state(page);
    await tapButton(page, cdp, 'NoThanksButton');
    await until('level 2', async () => {
      const s = await state(page);
      return s.scene === 'Playing Scene' && s.level === 2;
    });
    const before = await state(page);
    assert.ok(before.coins >= won.coins);

    // Hidden and shown again, as when the phone's owner switches apps: it saves and goes on.
    await setHidden(page, true);
    await until('the save', () => page.evaluate(() => (globalThis as any).towerhero.saves() > 0));

    await page.reload();
    await until('the game after the reload', async () => {
      const s = await page.evaluate(() => (globalThis as any).towerhero?.state?.() as State | null);
      return s && s.scene === 'Menu';
    });
    const after = await state(page);
    assert.equal(after.level, 2);
    assert.equal(after.coins, before.coins);
    assert.equal(after.gems, before.gems);

    // The reloaded game shook hands again with its kept token (the server takes records only
    // after a handshake) and is still the one player, of the configured app.
    await tapButton(page, cdp, 'Play');
    await until('level 2 reported after the reload', async () =>
      (await storedLogs(server)).some((r) => r.level === '2' && r.state === 'PLAY'),
    );
    const newPlayers = server.log.lines.filter((l) => l.startsWith('info new player '));
    assert.equal(newPlayers.length, 1, newPlayers.join('\n'));
    assert.match(newPlayers[0], new RegExp(`"app":${APP_ID}\\b`));
    assert.deepEqual(errors, []);
  });

  it('marks its first frame, and starts the music on the first touch as its switch says', async () => {
    // A context of its own: the switch turned here is stored with the page's data.
    const own = await browser.newContext(PHONE);
    try {
      const { page, cdp, errors } = await openGame(own, server);
      const marks = await page.evaluate(
        () =>
          (globalThis as any).performance.getEntriesByName('towerhero-first-frame', 'mark').length,
      );
      assert.equal(marks, 1);

      type Audio = { context: string; music: boolean };
      const audio = () => page.evaluate(() => (globalThis as any).towerhero.audio() as Audio);
      const sounds = (what: string, want: Audio) =>
        until(what, async () => {
          const a = await audio();
          return a.context === want.context && a.music === want.music;
        });
      await until('the menu', async () => (await state(page)).scene === 'Menu');
      // The menu asked for its music already; nothing may sound before a touch.
      assert.deepEqual(await audio(), { context: 'none', music: false });

      // The side buttons slide in as the menu opens: a tap on the way may miss.
      await until('the settings', async () => {
        const music = await page.evaluate(() => (globalThis as any).towerhero.buttonPoint('Music'));
        if (!music) await tapButton(page, cdp, 'Settings');
        return music;
      });
      await sounds('the music after the first touch', { context: 'running', music: true });
      await tapButton(page, cdp, 'Music');
      await sounds('the music switched off', { context: 'running', music: false });

      // Away and back, as when the phone's owner switches apps: it stays off.
      const hide = (hidden: boolean) => setHidden(page, hidden);
      await hide(true);
      await sounds('the sound suspended while away', { context: 'suspended', music: false });
      await hide(false);
      await sounds('the sound back, the music still off', { context: 'running', music: false });

      await tapButton(page, cdp, 'Music');
      await sounds('the music switched on again', { context: 'running', music: true });
      await hide(true);
      await sounds('the music quiet while away', { context: 'suspended', music: false });
      await hide(false);
      await sounds('the music back with the page', { context: 'running', music: true });
      assert.deepEqual(errors, []);
    } finally {
      await own.close();
    }
  });

  it(
    'plays the level set published on the console, and the kept one when the server is away',
    { skip: noModule },
    async () => {
      const own = await browser.newContext(PHONE);
      try {
        const { page, cdp, errors } = await openGame(own, server);
        await until('the menu', async () => (await state(page)).scene === 'Menu');
        const studio = await Studio.login(server);
        const changed = { ...LEVEL_1, playerHP: LEVEL_1.playerHP + 7 };
        const { revision } = await studio.get(`levels?appId=${APP_ID}`);
        const r = await studio.call('PUT', 'levels', {
          appId: Number(APP_ID),
          revision,
          note: 'a stronger start',
          levels: [{ id: 'Level 001', name: 'First', level: changed }],
        });
        assert.equal(r.status, 200, JSON.stringify(r.body));
        const version = r.body.published.id;

        // The menu once the set of that source and version plays.
        const menuWith = (source: string) =>
          until(`the ${source} set`, async () => {
            const s = await page.evaluate(
              () => (globalThis as any).towerhero?.state?.() as State | null,
            );
            return (
              s &&
              s.scene === 'Menu' &&
              s.levelSet.source === source &&
              s.levelSet.version === version
            );
          });
        await page.reload();
        await menuWith('server');
        const playLevel1 = async () => {
          await tapButton(page, cdp, 'Play');
          const playing = await until('level 1 with its hero', async () => {
            const s = await state(page);
            return s.scene === 'Playing Scene' && s.heroStrength !== null ? s : null;
          });
          assert.equal(playing.level, 1);
          assert.equal(playing.heroStrength, changed.playerHP);
        };
        await playLevel1();

        // The set reached the browser's storage with the data folder.
        const saved = await page.evaluate(() => (globalThis as any).towerhero.saves());
        await setHidden(page, true);
        await until('the save', () =>
          page.evaluate((n) => (globalThis as any).towerhero.saves() > n, saved),
        );

        // With the server's set out of reach, the kept one plays: level 1 as published.
        await page.route('**/levels?*', (route) => route.abort());
        await page.reload();
        await menuWith('kept');
        await playLevel1();
        assert.deepEqual(errors, []);
      } finally {
        await own.close();
      }
    },
  );
});
