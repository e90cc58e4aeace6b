import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Browser, BrowserContext } from 'playwright-core';
import { type TestServer, startTestServer, storedLogs } from './helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { Studio } from './console-api.helpers';
import { LevelRules } from '../src/levels/rules';
import {
  APP_ID,
  PHONE,
  ROOT,
  WEB_DIR,
  putAwayAndSaved,
  setHidden,
  noBuild,
  openGame,
  point,
  state,
  tap,
  tapButton,
  touch,
  until,
  winLevel1,
  type State,
} from './play-browser.helpers';

const LEVEL_1 = JSON.parse(
  fs.readFileSync(path.join(ROOT, 'assets/Resources/Prefab/Level/Level 001.json'), 'utf8'),
);
// Publishing checks every level with the level rules module.
const noModule = new LevelRules().available()
  ? false
  : 'the level rules module is not built (scripts/web levelrules)';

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
    // The canvas has two backing pixels per CSS pixel on this phone of three: past two, text
    // is no sharper and every frame fills more than twice the pixels.
    const size = await page.evaluate(() => {
      const c = (globalThis as any).document.querySelector('canvas');
      return [c.width, c.height];
    });
    assert.deepEqual(size, [390 * 2, 844 * 2]);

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

    await winLevel1(page, cdp);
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
    await until('the save', () =>
      page.evaluate(
        () => (globalThis as any).towerhero.saves() > 0 && !(globalThis as any).towerhero.saving(),
      ),
    );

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

  it("keeps the level's pause button clear of a notch, at the top right of the page", async () => {
    const { page, cdp, errors } = await openGame(context, server);
    try {
      await tapButton(page, cdp, 'Play');
      const before = await point(page, 'buttonPoint("Pause")');
      assert.ok(before.x > PHONE.viewport.width * 0.75, `pause at ${JSON.stringify(before)}`);
      assert.ok(before.y < PHONE.viewport.height * 0.12, `pause at ${JSON.stringify(before)}`);
      // A phone with a notch: its safe area comes in as the page's insets; the game reads them
      // when the page's size changes, as it does when the phone turns.
      await page.evaluate(() =>
        (globalThis as any).document.documentElement.style.setProperty('--th-safe-top', '50px'),
      );
      await page.setViewportSize({
        width: PHONE.viewport.width,
        height: PHONE.viewport.height - 1,
      });
      const after = await until('the pause button under the notch', async () => {
        const p = await page.evaluate(() => (globalThis as any).towerhero.buttonPoint('Pause'));
        return p && p.y > before.y + 40 ? p : null;
      });
      assert.ok(Math.abs(after.y - before.y - 50) < 3, `moved from ${before.y} to ${after.y}`);
      assert.deepEqual(errors, []);
    } finally {
      await page.setViewportSize(PHONE.viewport);
      await page.close();
    }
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
      await setHidden(page, true);
      await sounds('the sound suspended while away', { context: 'suspended', music: false });
      await setHidden(page, false);
      await sounds('the sound back, the music still off', { context: 'running', music: false });

      await tapButton(page, cdp, 'Music');
      await sounds('the music switched on again', { context: 'running', music: true });
      await setHidden(page, true);
      await sounds('the music quiet while away', { context: 'suspended', music: false });
      await setHidden(page, false);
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
        await putAwayAndSaved(page);

        // Unchanged since: the page's request names the kept set, and the answer is a 304.
        const answers: number[] = [];
        page.on('response', (res) => {
          if (res.url().includes('/levels?')) answers.push(res.status());
        });
        await page.reload();
        await menuWith('kept');
        assert.deepEqual(answers, [304]);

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
