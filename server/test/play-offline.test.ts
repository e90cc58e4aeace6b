import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser } from 'playwright-core';
import { type TestServer, startTestServer, storedLogs, tempDir } from './helpers';
import { launch, noBrowser } from './console-browser.helpers';
import {
  PHONE,
  WEB_DIR,
  controlledBy,
  freePort,
  putAwayAndSaved,
  storedFile,
  noBuild,
  openGame,
  state,
  tapButton,
  until,
  winLevel1,
  type State,
} from './play-browser.helpers';

// The browser build as an installed app away from its server: installable, started and played
// with the server stopped, and what it logged meanwhile sent once the server is back.
describe('the game as an app without its server', { skip: noBrowser || noBuild }, () => {
  let browser: Browser;
  const saved = process.env.WEB_DIR;

  before(async () => {
    process.env.WEB_DIR = WEB_DIR;
    browser = await launch();
  });
  after(async () => {
    if (saved === undefined) delete process.env.WEB_DIR;
    else process.env.WEB_DIR = saved;
    await browser?.close();
  });

  it('installs as an app, starts offline on its saved progress, and sends what it logged offline once the server is back', async () => {
    const port = await freePort();
    const dataDir = tempDir('offline');
    let online: TestServer | null = await startTestServer({ engine: 'sqlite', port, dataDir });
    const own = await browser.newContext(PHONE);
    try {
      let { page, cdp, errors } = await openGame(own, online);
      // Installable as Chromium judges it: the manifest read without errors, the worker running.
      const manifest = await cdp.send('Page.getAppManifest');
      assert.deepEqual(manifest.errors, []);
      const app = JSON.parse(manifest.data!);
      assert.equal(app.display, 'standalone');
      assert.equal(app.orientation, 'portrait');
      assert.equal(app.name, 'Tower Hero');
      const icons = await page.evaluate(async (list: { src: string; sizes: string }[]) => {
        const out: string[] = [];
        for (const icon of list) {
          const r = await fetch(icon.src);
          const b = await (globalThis as any).createImageBitmap(await r.blob());
          out.push(`${icon.sizes} ${r.headers.get('content-type')} ${b.width}x${b.height}`);
        }
        return out;
      }, app.icons);
      for (const size of ['192x192', '512x512']) {
        assert.ok(icons.includes(`${size} image/png ${size}`), icons.join('\n'));
      }
      const scope = await page.evaluate(async () => {
        const r = await (globalThis as any).navigator.serviceWorker.ready;
        return r.active && r.scope;
      });
      assert.equal(scope, `${online.url}/play/`);
      // A test's browser context is off the record, which alone keeps the install prompt away.
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      const blocking = installabilityErrors.filter((e) => e.errorId !== 'in-incognito');
      assert.deepEqual(blocking, []);
      await controlledBy(page);
      await until('the menu', async () => (await state(page)).scene === 'Menu');
      assert.deepEqual(errors, []);

      // The server goes away; the game starts from what the worker kept, and plays level 1.
      await online.close();
      online = null;
      await page.reload();
      await until('the menu offline', async () => {
        const s = await page.evaluate(
          () => (globalThis as any).towerhero?.state?.() as State | null,
        );
        return s?.scene === 'Menu';
      });
      await winLevel1(page, cdp);
      await tapButton(page, cdp, 'NoThanksButton');
      await until('level 2', async () => {
        const s = await state(page);
        return s.scene === 'Playing Scene' && s.level === 2;
      });
      // Put away, as a phone's owner leaves the app: what it saved and logged goes to the
      // page's storage, and the page closes before the server is back.
      await putAwayAndSaved(page);
      await page.close();

      online = await startTestServer({ engine: 'sqlite', port, dataDir });
      ({ page, errors } = await openGame(own, online));
      // Level 1's play records (its ads log their shows with the level too).
      const levelOne = async () =>
        (await storedLogs(online!))
          .filter((r) => r.level === '1' && ['PLAY', 'WIN', 'LOSE'].includes(r.state))
          .map((r) => r.state);
      await until('the offline records on the server', async () =>
        (await levelOne()).includes('WIN'),
      );
      assert.deepEqual(await levelOne(), ['PLAY', 'WIN']);
      // Sent, they leave the page's storage too: kept there, a later start would send them again.
      await until(
        'the sent records gone from the storage',
        async () =>
          (await page.evaluate(() => !(globalThis as any).towerhero.saving())) &&
          (await storedFile(page, '/data/server-queue.jsonl')) === null,
      );
      assert.equal((await state(page)).level, 2);
      assert.deepEqual(errors, []);
    } finally {
      await own.close();
      await online?.close();
    }
  });
});
