import assert from 'node:assert/strict';
import { after, before, describe, it } from 'node:test';
import type { Browser, Page } from 'playwright-core';
import { ENGINES, TestServer, startTestServer } from './helpers';
import { CONSOLE_TOKEN, Studio, served, story } from './console-api.helpers';
import { launch, noBrowser } from './console-browser.helpers';

async function rows(page: Page, selector: string): Promise<string[][]> {
  return page.$$eval(`${selector} tbody tr`, (trs) =>
    trs.map((tr) => [...tr.querySelectorAll('td')].map((td) => (td.textContent ?? '').trim())),
  );
}

async function open(page: Page, title: string) {
  // A click that changes the address renders the page again; until the new content is in, the old
  // one (possibly of the same page, as after the login) must not be read.
  const link = page.locator(`nav a:text-is("${title}")`);
  const href = await link.getAttribute('href');
  if ((await page.evaluate('location.hash')) !== href) {
    await page.$eval('.content', (c) => c.setAttribute('data-old', ''));
  }
  await link.click();
  await page.waitForSelector(`main h1:text-is("${title}")`);
  await page.waitForSelector('.content:not([aria-busy]):not([data-old])');
  assert.equal(await page.locator('.content > p.error').count(), 0, `error on ${title}`);
}

for (const engine of ENGINES) {
  describe(
    `studio console in the browser (${engine.name})`,
    { skip: engine.skip || noBrowser },
    () => {
      let server: TestServer;
      let browser: Browser;
      let ids: { a: string };

      before(async () => {
        server = await startTestServer({ engine: engine.name });
        ids = await story(server);
        browser = await launch();
      });
      after(async () => {
        await browser?.close();
        await server?.close();
      });

      it('logs in, shows every page with the seeded figures, edits and rolls back a value', async () => {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(`${server.url}/console/`);
        await page.fill('#login-token', 'not the token');
        await page.click('button:text-is("Log in")');
        await page.waitForSelector('#login-error:text-is("Wrong token.")');
        await page.fill('#login-token', CONSOLE_TOKEN);
        await page.fill('#login-user', 'Noor');
        await page.click('button:text-is("Log in")');
        await page.waitForSelector('main h1:text-is("Overview")');
        const cookies = await context.cookies();
        assert.ok(cookies.some((c) => c.httpOnly && c.sameSite === 'Strict'));

        await open(page, 'Overview');
        assert.equal((await rows(page, '#overview-table'))[0][1], '1');

        await open(page, 'Level funnel');
        assert.deepEqual(await rows(page, '#funnel-table'), [
          ['1', '3', '100.0 %', '4', '3', '1', '75.0 %'],
          ['2', '2', '66.7 %', '4', '1', '1', '25.0 %'],
          ['3', '1', '33.3 %', '1', '1', '0', '100.0 %'],
        ]);
        assert.equal(await page.locator('#funnel-table tr.stop td').first().textContent(), '1');
        assert.match((await page.textContent('#stop-level')) ?? '', /level 1/);
        assert.equal(await page.locator('.chart canvas').count(), 1);

        await open(page, 'Ads');
        assert.deepEqual((await rows(page, '#ads-revenue'))[0].slice(1), ['USD', '0.0200', '2']);

        await open(page, 'Leaderboards');
        assert.equal(await page.locator('#board-1 tbody tr').count(), 3);

        await open(page, 'Player');
        await page.fill('input[name=id]', ids.a);
        await page.click('button:text-is("Find")');
        await page.waitForSelector('#player-properties');
        assert.deepEqual(
          (await rows(page, '#player-properties')).map((r) => r.slice(0, 2)),
          [
            ['coins', '12'],
            ['name', 'Ann'],
            ['score', '500'],
          ],
        );

        await open(page, 'Server limits');
        assert.match(
          (await page.textContent('#limits-table')) ?? '',
          /abuseLimits\.newPlayersPerAddress\.burst\s*200/,
        );

        await open(page, 'Remote configuration');
        const original = await served(server);
        await page.fill('input[name=timeBetweenShowInterstitial]', 'soon');
        await page.click('button:text-is("Save changes")');
        await page.waitForSelector('#remote-status.error');
        assert.match((await page.textContent('#remote-table')) ?? '', /must be a float/);
        assert.deepEqual(await served(server), original);

        await page.fill('input[name=timeBetweenShowInterstitial]', '45');
        await page.click('button:text-is("Save changes")');
        await page.waitForSelector('#remote-history tbody tr:has-text("Noor")');
        assert.equal((await served(server)).timeBetweenShowInterstitial, '45');

        await page.click('#remote-history tbody tr:first-child button:text-is("Roll back")');
        await page.waitForSelector('#remote-history tbody tr:has-text("roll back of")');
        assert.deepEqual(await served(server), original);

        // Someone else saves the field while this form is open: the save is refused and shows
        // what is in service now; nothing of theirs is overwritten.
        const other = await Studio.login(server, 'Lea');
        const { revision } = await other.get('remote-config');
        await other.call('PUT', 'remote-config', { timeBetweenShowInterstitial: 77, revision });
        await page.fill('input[name=timeBetweenShowInterstitial]', '50');
        await page.click('button:text-is("Save changes")');
        await page.waitForSelector('#remote-current-table');
        assert.match((await page.textContent('#remote-status')) ?? '', /changed after revision/);
        assert.match((await page.textContent('#remote-current-table')) ?? '', /77/);
        assert.equal((await served(server)).timeBetweenShowInterstitial, '77');
        await page.click('button:text-is("Edit the current values")');
        await page.waitForSelector('input[name=timeBetweenShowInterstitial][value="77"]');

        await page.click('#logout');
        await page.waitForSelector('#login-token');
        await context.close();
      });

      it('shows only the login without the session cookie, and the API refuses', async () => {
        const context = await browser.newContext();
        const page = await context.newPage();
        await page.goto(`${server.url}/console/#/funnel`);
        await page.waitForSelector('#login-token');
        assert.equal(await page.locator('#funnel-table').count(), 0);
        const statuses = await page.evaluate(async () => {
          const funnel = await fetch('/console/api/funnel');
          const write = await fetch('/console/api/remote-config', {
            method: 'PUT',
            headers: { 'Content-Type': 'application/json', 'X-CSRF-Token': 'x' },
            body: JSON.stringify({ appVersion: 9 }),
          });
          return [funnel.status, write.status];
        });
        assert.deepEqual(statuses, [401, 401]);
        await context.close();
      });
    },
  );
}
