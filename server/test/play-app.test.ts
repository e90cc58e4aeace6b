import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import type { Page } from 'playwright-core';
import { startTestServer, tempDir } from './helpers';
import { noBrowser } from './console-browser.helpers';
import {
  PHONE,
  ROOT,
  SITE,
  WEB_DIR,
  controlledBy,
  gameServerAndBrowser,
  noBuild,
  openGame,
  until,
  winLevel1,
} from './play-browser.helpers';

// The browser build as a phone app: a new build taken only at a new start, and the screen of a
// phone held sideways.
describe('the game as a phone app', { skip: noBrowser || noBuild }, () => {
  const game = gameServerAndBrowser();

  it('runs a new build from the next start, never in the middle of a level', async () => {
    // A build folder of this test's own, so that a new build can be made in it.
    const dir = tempDir('builds');
    fs.cpSync(SITE, dir, { recursive: true, preserveTimestamps: true });
    process.env.WEB_DIR = dir;
    const own = await game.browser.newContext(PHONE);
    const served = await startTestServer({ engine: 'sqlite' });
    process.env.WEB_DIR = WEB_DIR;
    const mark = (page: Page) => page.evaluate(() => (globalThis as any).thBuildMark ?? null);
    try {
      const { page, cdp } = await openGame(own, served);
      const first = await controlledBy(page);
      await winLevel1(page, cdp, 1);

      // A new build lands while the level is played (a changed game file, listed anew).
      fs.appendFileSync(path.join(dir, 'towerhero.js'), '\n;globalThis.thBuildMark = 2;\n');
      const second = execFileSync(
        'python3',
        [path.join(ROOT, 'platform/web/make-site.py'), '--worker', dir],
        {
          encoding: 'utf8',
        },
      ).trim();
      assert.notEqual(second, first);
      await page.evaluate(async () => {
        const r = await (globalThis as any).navigator.serviceWorker.getRegistration();
        await r.update();
      });
      await until('the new build installed', () =>
        page.evaluate(async () => {
          const r = await (globalThis as any).navigator.serviceWorker.getRegistration();
          return r.waiting?.state === 'installed';
        }),
      );
      // The level goes on in the build it started with.
      assert.equal(await page.evaluate(() => (globalThis as any).towerhero.build()), first);
      assert.equal(await mark(page), null);
      await page.reload();
      assert.equal(await controlledBy(page), first, 'a reload is not a new start');

      // Closed and started again: the new build, once the browser has put it in charge (when the
      // old one has no page left), seen from a page of the server outside the game's scope.
      await page.close();
      const outside = await own.newPage();
      await outside.goto(`${served.url}/remote-config`);
      await until('the new build in charge', () =>
        outside.evaluate(async () => {
          const r = await (globalThis as any).navigator.serviceWorker.getRegistration('/play/');
          return !!r?.active && !r.waiting && !r.installing;
        }),
      );
      await outside.close();
      const next = await openGame(own, served);
      assert.equal(await controlledBy(next.page), second);
      assert.equal(await mark(next.page), 2);
      assert.deepEqual(next.errors, []);
    } finally {
      await own.close();
      await served.close();
    }
  });

  it('asks a phone held sideways to turn it, and lets a tablet play either way', async () => {
    const cases = [
      { what: 'a phone upright', viewport: { width: 390, height: 844 }, turned: false },
      { what: 'a phone sideways', viewport: { width: 844, height: 390 }, turned: true },
      { what: 'a tablet sideways', viewport: { width: 1180, height: 820 }, turned: false },
    ];
    for (const c of cases) {
      const own = await game.browser.newContext({
        ...PHONE,
        viewport: c.viewport,
        deviceScaleFactor: 2,
      });
      try {
        const { page } = await openGame(own, game.server);
        const turned = await page.evaluate(() => (globalThis as any).towerhero.turned());
        assert.equal(turned, c.turned, c.what);
      } finally {
        await own.close();
      }
    }
  });
});
