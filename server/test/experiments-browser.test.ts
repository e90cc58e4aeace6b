import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser, Request } from 'playwright-core';
import { CONSOLE_TOKEN, Studio } from './console-api.helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { config, made, population } from './experiments.helpers';
import { TestServer, player, startTestServer } from './helpers';
import { APP_ID, PHONE, noBuild, openGame, until } from './play-browser.helpers';

describe('experiments page in the browser', { skip: noBrowser }, () => {
  let server: TestServer;
  let browser: Browser;
  before(async () => {
    server = await startTestServer({ engine: 'sqlite' });
    browser = await launch();
  });
  after(async () => {
    await browser?.close();
    await server?.close();
  });

  it('creates, starts, reads and rolls out an experiment', async () => {
    const page = await browser.newPage();
    await page.goto(`${server.url}/console/#/experiments`);
    await page.fill('#login-token', CONSOLE_TOKEN);
    await page.fill('#login-user', 'Noor');
    await page.click('button:text-is("Log in")');
    await page.waitForSelector('main h1:text-is("Experiments")');

    await page.fill('#experiment-name', 'Help on level 3');
    await page.fill('input[name=appId]', '42');
    await page.selectOption('#experiment-metric', 'levelWinRate');
    await page.fill('#experiment-level', '3');
    await page.fill('input[name=variant-1-values]', 'timeStartToShowAppOpen=45');
    // A value the game cannot read is refused with its field.
    await page.fill('input[name=variant-0-values]', 'timeStartToShowAppOpen=soon');
    await page.click('button:text-is("Create")');
    await page.waitForSelector('#experiment-status.error:has-text("variants[0].values")');
    await page.fill('input[name=variant-0-values]', '');
    await page.click('button:text-is("Create")');
    await page.waitForSelector('main h1:text-is("Help on level 3")');
    await page.click('#experiment-start');
    await page.waitForSelector('#experiment-stop');

    await population(server, 'timeStartToShowAppOpen', 120, { A: 0.5, B: 0.8 });
    await page.reload();
    await page.waitForSelector('#experiment-groups');
    const groups = await page.$$eval('#experiment-groups tbody tr', (trs) =>
      trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => (td.textContent ?? '').trim())),
    );
    assert.deepEqual(
      groups.map((g) => g[0]),
      ['A', 'B'],
    );
    assert.equal(groups[1][1], 'timeStartToShowAppOpen = 45');
    assert.match(groups[0][3], /^(4\d|50)\.\d %$/);
    assert.match(groups[1][3], /^[78]\d\.\d %$/);
    const verdict = await page.textContent('#experiment-verdict');
    assert.match(
      verdict ?? '',
      /^B is ahead on win rate of level 3, and the difference is significant/,
    );
    assert.equal(
      (await page.locator('#experiment-chart polyline, #experiment-chart circle').count()) > 0,
      true,
    );

    await page.selectOption('#rollout-variant', 'B');
    await page.click('#experiment-rollout');
    await page.waitForSelector('.hint:has-text("rolled-out (B rolled out)")');
    const next = await player(server);
    assert.equal((await config(server, next.token)).timeStartToShowAppOpen, '45');
    next.close();
    await page.close();
  });

  it(
    "runs a browser player on its group's values from its first session, and shows its group",
    { skip: noBuild },
    async () => {
      const studio = await Studio.login(server);
      // Values no other test publishes, so that only a group's answer can bring them.
      const seconds: Record<string, number> = { A: 31, B: 47 };
      const id = await made(studio, {
        name: 'Later app open',
        appId: Number(APP_ID),
        variants: Object.entries(seconds).map(([name, s]) => ({
          name,
          percent: 50,
          values: { timeStartToShowAppOpen: String(s) },
        })),
        metric: { kind: 'levelWinRate', level: 3 },
      });
      assert.equal((await studio.call('POST', `experiments/${id}/start`)).status, 200);

      const context = await browser.newContext(PHONE);
      try {
        // A new player's page asks before its first handshake, with no token. That answer is
        // held until the one asked with the handshake's token is in, so it comes last, as it may
        // on a slow network: the older answer must not put the published values back.
        const tokens: string[] = [];
        let tokenAnswered!: () => void;
        const answered = new Promise<void>((r) => (tokenAnswered = r));
        const tokenless = { held: 0, finished: 0 };
        const noToken = (r: Request) =>
          r.url().endsWith('/remote-config') && r.headers()['x-player-token'] === undefined;
        context.on('requestfinished', (r) => void (noToken(r) && tokenless.finished++));
        await context.route('**/remote-config', async (route) => {
          const token = route.request().headers()['x-player-token'];
          if (token === undefined) {
            tokenless.held++;
            await answered;
            return route.continue();
          }
          tokens.push(token);
          const response = await route.fetch();
          await route.fulfill({ response });
          tokenAnswered();
        });
        const { page, errors } = await openGame(context, server);
        const remote = await until("a player on a group's values", async () => {
          const r = await page.evaluate(() => (globalThis as any).towerhero.remote());
          return r &&
            r.player !== null &&
            Object.values(seconds).includes(r.config.timeStartToShowAppOpen)
            ? r
            : null;
        });
        const { experiments } = await studio.get(`players/${encodeURIComponent(remote.player)}`);
        const group = experiments['Later app open'];
        assert.ok(group in seconds, JSON.stringify(experiments));
        assert.equal(remote.config.timeStartToShowAppOpen, seconds[group]);
        // One fetch with the new token, and the values stay the group's once every answer is in.
        assert.equal(tokens.length, 1);
        await until('the older answers in', async () => tokenless.finished === tokenless.held);
        // A few frames: an answer's values apply on the frame after it comes.
        for (let i = 0; i < 3; i++) {
          await page.evaluate(
            () => new Promise((r) => (globalThis as any).requestAnimationFrame(r)),
          );
        }
        const settled = await page.evaluate(() => (globalThis as any).towerhero.remote());
        assert.equal(settled.config.timeStartToShowAppOpen, seconds[group]);
        assert.deepEqual(errors, []);
      } finally {
        await context.close();
      }
    },
  );
});
