import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Browser, Frame, Page } from 'playwright-core';
import { type TestServer, player, startTestServer, testConfig } from './helpers';
import { CONSOLE_TOKEN, Studio } from './console-api.helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { duel, noModule, noSim, shipped, simulate } from './levels.helpers';
import {
  APP_ID,
  PHONE,
  type State,
  SOLUTIONS,
  noBuild,
  openGame,
  putAwayAndSaved,
  storedFolder,
  until,
  winLevel1,
} from './play-browser.helpers';

// The console works on the game's own app, so the browser build plays what the editor publishes.
const APP = Number(APP_ID);

// Level 001 as shipped: the hero (10) takes 5 on the first floor, then the goal's enemy (12).
const GOAL_ENEMY = 'towers[1].floorsList[1].ListEnemy[0].HP';
const WINS = '1:0,1:1';

/**
 * Sets the goal's enemy and waits until the page has answered for it: until the count `attr` of
 * `at` (how many answers it has shown) passes the one before.
 */
async function setGoal(page: Page, value: string, at: string, attr: string) {
  const before = Number((await page.getAttribute(at, attr)) ?? 0);
  await page.fill(`[data-field="${GOAL_ENEMY}"]`, value);
  await page.waitForFunction(
    ({ at, attr, n }) =>
      Number((globalThis as any).document.querySelector(at).getAttribute(attr)) > n,
    { at, attr, n: before },
    { timeout: 20000 },
  );
}

async function winnable(page: Page, value: number): Promise<boolean> {
  // The verdict in the page is the one for this value once the check of this edit is in.
  await setGoal(page, String(value), '#editor-verdict', 'data-checked');
  return (await page.getAttribute('#verdict-state', 'data-winnable')) === 'true';
}

/** The console's page, logged in, on the editor of place 1. */
async function openEditor(page: Page, url: string) {
  await page.goto(`${url}/console/`);
  await page.fill('#login-token', CONSOLE_TOKEN);
  await page.click('button:text-is("Log in")');
  await page.waitForSelector('main h1:text-is("Overview")');
  await page.goto(`${url}/console/#/editor/1`);
  await page.waitForSelector('#verdict-state[data-winnable="true"]', { timeout: 30000 });
}

/** The game's hooks inside the editor's frame. */
const inFrame = (frame: Frame, f: string, ...args: unknown[]) =>
  frame.evaluate(({ f, args }) => (globalThis as any).towerhero?.[f]?.(...args) ?? null, {
    f,
    args,
  });

/** Changes the goal's enemy and waits until the frame has answered for the changed level. */
const changeGoal = (page: Page, value: string) =>
  setGoal(page, value, '#game-preview', 'data-shown');

/** A point of the frame's page (its CSS pixels) on the editor's page. */
async function onPage(frame: Frame, expr: string) {
  const [f, ...args] = expr.split(/[(,)]/).filter(Boolean);
  const at = await until(expr, () => inFrame(frame, f, ...args.map(Number)));
  return frame.evaluate((p: any) => {
    const box = (globalThis as any).frameElement;
    const r = box.getBoundingClientRect();
    return { x: r.left + box.clientLeft + p.x, y: r.top + box.clientTop + p.y };
  }, at);
}

describe('the level editor in the browser', { skip: noBrowser || noModule || noSim }, () => {
  let server: TestServer;
  let browser: Browser;
  let studio: Studio;

  before(async () => {
    server = await startTestServer({
      engine: 'sqlite',
      config: testConfig({ appIds: [APP, 42] }),
    });
    studio = await Studio.login(server);
    // A set is in service before the designer's change: a bonus level after the shipped ones.
    const r = await studio.call('PUT', 'levels', {
      appId: APP,
      revision: 0,
      note: 'a bonus level',
      levels: [{ id: 'Bonus A', name: 'Bonus A', level: duel(5) }],
    });
    assert.equal(r.status, 200, JSON.stringify(r.body));
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('edits a shipped level until it cannot be won and back, publishes, plays it, rolls back', async () => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(`${server.url}/console/`);
    await page.fill('#login-token', CONSOLE_TOKEN);
    await page.fill('#login-user', 'Ines');
    await page.click('button:text-is("Log in")');
    await page.waitForSelector('main h1:text-is("Overview")');
    await page.goto(`${server.url}/console/#/editor/1`);
    await page.waitForSelector('#verdict-state[data-winnable="true"]', { timeout: 30000 });
    assert.equal(await page.inputValue(`[data-field="${GOAL_ENEMY}"]`), '12');

    let hp = 12;
    while (await winnable(page, ++hp)) assert.ok(hp < 40, 'the level never became unwinnable');
    // The hero takes 5 and then meets the goal's enemy with 15: equal loses.
    assert.equal(hp, 15);
    assert.match((await page.textContent('#verdict-reason')) ?? '', /no winning drop list/);
    await page.click('#publish');
    await page.waitForSelector('#publish-status.error');
    assert.match((await page.textContent('#publish-status')) ?? '', /level "Level 001"/);
    assert.equal((await studio.get(`levels?appId=${APP}`)).revision, 1);

    assert.equal(await winnable(page, 14), true);
    assert.equal(await page.textContent('#verdict-drops'), `2 drops: ${WINS}`);
    // The goal's floor as the towers place it: its enemy's kind and new number, and the goal.
    assert.deepEqual(
      await page.$$eval('#editor-preview [data-floor="1:1"] span', (s) =>
        s.map((e) => e.textContent),
      ),
      ['Normal 14', 'Goal'],
    );
    await page.fill('#publish-note', 'level 1 a little harder');
    await page.click('#publish');
    await page.waitForSelector('#publish-status:has-text("Published as set #2")');
    const served = (await studio.get(`levels?appId=${APP}`)).version;
    assert.deepEqual(
      served.levels.map((l: any) => l.id),
      ['Bonus A', 'Level 001'],
    );
    // Only what the designer changed differs from the shipped file.
    assert.deepEqual(served.levels[1].level, {
      ...shipped(1),
      towers: shipped(1).towers.map((t: any, i: number) =>
        i !== 1
          ? t
          : {
              ...t,
              floorsList: t.floorsList.map((f: any, fi: number) =>
                fi === 1 ? { ...f, ListEnemy: [{ ...f.ListEnemy[0], HP: 14 }] } : f,
              ),
            },
      ),
    });

    // The game plays the new content: 10 + 5 + 14.
    const data = fs.mkdtempSync(path.join(os.tmpdir(), 'editor-sim-'));
    after(() => fs.rmSync(data, { recursive: true, force: true }));
    assert.equal((await simulate(server.url, 0, WINS, data, APP)).heroStrength, 29);

    // And the game's browser build plays that set: level 1, won as the designer's list says.
    if (!noBuild) {
      const phone = await browser.newContext(PHONE);
      try {
        const game = await openGame(phone, server);
        await until('the published set', async () => {
          const s = (await game.page.evaluate(() =>
            (globalThis as any).towerhero?.state?.(),
          )) as State | null;
          return s?.scene === 'Menu' && s.levelSet.source === 'server' && s.levelSet.version === 2;
        });
        await winLevel1(game.page, game.cdp);
        assert.deepEqual(game.errors, []);
        // The game told the server which set it played level 1 from.
        await until("the game's start of level 1 counted under set #2", async () => {
          const { places } = await studio.get('levels/funnel');
          return places[0].versions.some((v: any) => v.version === 2 && v.starts === 1);
        });
      } finally {
        await phone.close();
      }
    }

    // Players of both versions play level 1, telling the set they played.
    for (const version of ['1', '2', '2']) {
      const p = await player(server);
      p.emit('log', { level: '1', state: 'PLAY', event: 'log_play', levelSet: version });
      p.emit('log', { level: '1', state: 'WIN', event: 'log_play', levelSet: version });
      await p.settle();
      p.close();
    }

    await page.goto(`${server.url}/console/#/levels`);
    await page.waitForSelector('#levels-history tbody tr:has-text("level 1 a little harder")');
    const versions = await page.$$eval('#levels-table tr.version[data-place="1"]', (trs) =>
      trs.map((tr) => [...tr.querySelectorAll('td')].slice(1, 4).map((td) => td.textContent)),
    );
    // The browser build's own play of level 1 counts under the version it played.
    const game = noBuild ? 0 : 1;
    assert.deepEqual(versions, [
      ['↳ set #1', '1', '1'],
      ['↳ set #2', String(2 + game), String(2 + game)],
    ]);
    assert.match(
      (await page.textContent('#levels-history tbody tr:first-child')) ?? '',
      /Level 001 now from the set, not the shipped file: towers\[1\]\.floorsList\[1\]\.ListEnemy\[0\]\.HP/,
    );

    await page.click('#levels-history tbody tr:nth-child(2) button:text-is("Roll back")');
    await page.waitForSelector('#levels-history tbody tr:first-child:has-text("roll back to #1")');
    assert.equal((await simulate(server.url, 0, WINS, data, APP)).heroStrength, 27);
    await page.close();
  });

  it('makes a level with the generator and publishes it after the others', async () => {
    const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
    await page.goto(`${server.url}/console/`);
    await page.fill('#login-token', CONSOLE_TOKEN);
    await page.click('button:text-is("Log in")');
    await page.waitForSelector('main h1:text-is("Overview")');
    await page.goto(`${server.url}/console/#/editor`);
    await page.selectOption('#generate-difficulty', '3');
    await page.click('#generate');
    await page.waitForSelector('#verdict-state[data-winnable="true"]', { timeout: 60000 });
    await page.fill('#editor-id', 'Bonus B');
    await page.click('#publish');
    await page.waitForSelector('#publish-status:has-text("Published as set")');
    const { version, order } = await studio.get(`levels?appId=${APP}`);
    assert.deepEqual(
      version.levels.map((l: any) => l.id),
      ['Bonus A', 'Bonus B'],
    );
    assert.equal(order[order.length - 1].id, 'Bonus B');
    await page.close();
  });

  it(
    "shows the level in the game's own frame, again at each change, and plays it there with nothing sent or kept",
    { skip: noBuild },
    async () => {
      const context = await browser.newContext({ viewport: { width: 1400, height: 900 } });
      try {
        // This browser's player has a game saved, and the game's offline worker in charge.
        const player = await openGame(context, server);
        await until(
          'the menu',
          async () =>
            (await player.page.evaluate(() => (globalThis as any).towerhero.state()))?.scene ===
            'Menu',
        );
        await putAwayAndSaved(player.page);
        const saved = await storedFolder(player.page);
        assert.ok(Object.keys(saved).length > 1, 'the player has a saved folder');
        await player.page.close();
        const funnel = await studio.get('levels/funnel');

        const page = await context.newPage();
        const errors: string[] = [];
        page.on('pageerror', (e) => errors.push(String(e)));
        const asked: string[] = [];
        page.on('request', (r) => {
          const url = new URL(r.url());
          // The sprites it draws are pictures made in the page (blob:), not asked of anyone.
          if (
            url.protocol.startsWith('http') &&
            !r.serviceWorker() &&
            r.frame() !== page.mainFrame()
          )
            asked.push(url.pathname);
        });
        await openEditor(page, server.url);
        const frame = await until('the frame', async () =>
          page.frames().find((f) => f.url().endsWith('/play/preview.html')),
        );
        await until('level 1 in the frame', async () => {
          const s = await inFrame(frame, 'state');
          return s?.scene === 'Playing Scene' && s.heroReady;
        });
        assert.deepEqual((await inFrame(frame, 'state')).levelSet, {
          source: 'preview',
          version: 0,
        });
        assert.deepEqual(await inFrame(frame, 'floorLabels', 1, 1), ['12']);

        // Each change after the checks: the frame plays the changed level from its start.
        await changeGoal(page, '14');
        await until('the new number in the frame', async () => {
          const labels = await inFrame(frame, 'floorLabels', 1, 1);
          return labels?.[0] === '14';
        });
        // A level the game's loader refuses: its reason in the frame, and the game goes on.
        await changeGoal(page, '2.5');
        assert.match(
          (await frame.textContent('#preview-note')) ?? '',
          /does not load: .*expected a whole number, found 2\.5/,
        );
        assert.equal(await page.getAttribute('#game-preview-status', 'class'), 'error');
        await changeGoal(page, '14');
        assert.equal(await frame.isVisible('#preview-note'), false);

        // A level sent by any window but the editor that frames it is not taken, even from this
        // origin: another frame's comes first, then the editor's, and only the editor's is answered.
        const shown = Number(await page.getAttribute('#game-preview', 'data-shown'));
        await page.evaluate(() => {
          const doc = (globalThis as any).document;
          const other = doc.createElement('iframe');
          other.id = 'other-frame';
          doc.body.append(other);
        });
        const other = (await (await page.$('#other-frame'))!.contentFrame())!;
        await other.evaluate(() =>
          (globalThis as any).parent.document
            .querySelector('#game-preview')
            .contentWindow.postMessage({ towerhero: 'level', level: '{"playerHP": "many"}' }, '*'),
        );
        await changeGoal(page, '13');
        assert.equal(Number(await page.getAttribute('#game-preview', 'data-shown')), shown + 1);
        assert.equal(await frame.isVisible('#preview-note'), false);
        // The level starts again a few frames after it is taken.
        await until("the editor's number in the frame", async () => {
          const labels = await inFrame(frame, 'floorLabels', 1, 1);
          return labels?.[0] === '13';
        });

        // Played with the mouse, once "Play" lets the frame take it.
        await page.click('#game-play');
        await until(
          'the level from its start',
          async () => (await inFrame(frame, 'state'))?.heroReady,
        );
        let strength = (await inFrame(frame, 'state')).heroStrength;
        for (const drop of SOLUTIONS['Level 001.json'].split(',')) {
          const [t, f] = drop.split(':');
          await until('the hero free', async () => (await inFrame(frame, 'state'))?.heroReady);
          const from = await onPage(frame, 'heroPoint()');
          const to = await onPage(frame, `dropPoint(${t},${f})`);
          await page.mouse.move(from.x, from.y);
          await page.mouse.down();
          for (let i = 1; i <= 12; i++) {
            await page.mouse.move(
              from.x + ((to.x - from.x) * i) / 12,
              from.y + ((to.y - from.y) * i) / 12,
            );
            await new Promise((r) => setTimeout(r, 25));
          }
          await page.mouse.up();
          await until(`the fight on ${drop}`, async () => {
            const s = await inFrame(frame, 'state');
            return s.scene !== 'Playing Scene' || (s.heroStrength !== strength && s.heroReady);
          });
          const s = await inFrame(frame, 'state');
          if (s.scene === 'Playing Scene') strength = s.heroStrength;
        }
        await until('the win', async () => (await inFrame(frame, 'state'))?.scene === 'Win');

        // The frame asked for files of the build alone: no socket, no level set, no settings.
        assert.ok(asked.length > 0);
        for (const p of asked) assert.match(p, /^\/play\/[\w.-]+$/, p);
        assert.deepEqual(await studio.get('levels/funnel'), funnel);
        // Put away, the game saves what it holds: in the preview's own folder alone.
        await putAwayAndSaved(frame);
        assert.deepEqual(await storedFolder(page), saved);

        // The player's game itself is never framed, not even by the console.
        await page.evaluate(() => {
          const doc = (globalThis as any).document;
          const f = doc.createElement('iframe');
          f.id = 'framed-game';
          f.src = '/play/';
          doc.body.append(f);
        });
        const refused = await until('the framed game', async () =>
          page
            .frames()
            .find(
              (f) =>
                f !== frame && f !== page.mainFrame() && !['', 'about:blank'].includes(f.url()),
            ),
        );
        // Chromium's page for a refused frame, where the game would have loaded.
        assert.match(refused.url(), /^chrome-error:/);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  );
});
