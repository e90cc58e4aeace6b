import assert from 'node:assert/strict';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, it } from 'node:test';
import type { Browser, Page } from 'playwright-core';
import { type TestServer, player, startTestServer, testConfig } from './helpers';
import { CONSOLE_TOKEN, Studio } from './console-api.helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { duel, noModule, noSim, shipped, simulate } from './levels.helpers';
import {
  APP_ID,
  PHONE,
  type State,
  noBuild,
  openGame,
  until,
  winLevel1,
} from './play-browser.helpers';

// The console works on the game's own app, so the browser build plays what the editor publishes.
const APP = Number(APP_ID);

// Level 001 as shipped: the hero (10) takes 5 on the first floor, then the goal's enemy (12).
const GOAL_ENEMY = 'towers[1].floorsList[1].ListEnemy[0].HP';
const WINS = '1:0,1:1';

async function winnable(page: Page, value: number): Promise<boolean> {
  // The verdict in the page is the one for this value once the check of this edit is in.
  const before = Number(await page.getAttribute('#editor-verdict', 'data-checked'));
  await page.fill(`[data-field="${GOAL_ENEMY}"]`, String(value));
  await page.waitForFunction(
    (n) =>
      Number(
        (globalThis as any).document.querySelector('#editor-verdict').getAttribute('data-checked'),
      ) > n,
    before,
    { timeout: 20000 },
  );
  return (await page.getAttribute('#verdict-state', 'data-winnable')) === 'true';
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
});
