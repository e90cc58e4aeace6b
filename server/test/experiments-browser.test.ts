import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser } from 'playwright-core';
import { CONSOLE_TOKEN } from './console-api.helpers';
import { launch, noBrowser } from './console-browser.helpers';
import { config, population } from './experiments.helpers';
import { TestServer, player, startTestServer } from './helpers';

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
});
