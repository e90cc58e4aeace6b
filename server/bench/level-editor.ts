/**
 * How long the level editor takes to answer an edit in the page: for every shipped level, the
 * time from a change in the form to the rules' verdict and view shown (the level rules module in
 * the page's worker, in Debian's Chromium). Figures, not verdicts: the budget is printed beside.
 *   npm run bench:editor
 */
import type { Page } from 'playwright-core';
import { startTestServer } from '../test/helpers';
import { CONSOLE_TOKEN } from '../test/console-api.helpers';
import { launch } from '../test/console-browser.helpers';
import { SHIPPED } from '../test/levels.helpers';
import fs from 'node:fs';

const BUDGET_MS = 1000;

/** One edit's round trip, timed inside the page. */
function answer(page: Page): Promise<number> {
  return page.evaluate(
    () =>
      new Promise<number>((resolve) => {
        const doc = (globalThis as any).document;
        const box = doc.querySelector('#editor-verdict');
        const input = doc.querySelector('[data-field="playerHP"]');
        const before = box.getAttribute('data-checked');
        const t0 = performance.now();
        const seen = new (globalThis as any).MutationObserver(() => {
          if (box.getAttribute('data-checked') !== before) {
            seen.disconnect();
            resolve(performance.now() - t0);
          }
        });
        seen.observe(box, { attributes: true });
        input.dispatchEvent(new Event('input'));
      }),
  );
}

async function main() {
  const server = await startTestServer({ engine: 'sqlite' });
  const browser = await launch();
  const page = await browser.newPage({ viewport: { width: 1280, height: 900 } });
  await page.goto(`${server.url}/console/`);
  await page.fill('#login-token', CONSOLE_TOKEN);
  await page.click('button:text-is("Log in")');
  await page.waitForSelector('main h1:text-is("Overview")');
  const count = fs.readdirSync(SHIPPED).filter((f) => f.endsWith('.json')).length;
  const times: { place: number; ms: number }[] = [];
  for (let place = 1; place <= count; place++) {
    await page.goto(`${server.url}/console/#/editor/${place}`);
    await page.waitForSelector('#editor-verdict[data-checked]', { timeout: 60000 });
    times.push({ place, ms: await answer(page) });
  }
  await browser.close();
  await server.close();
  const sorted = times.map((t) => t.ms).sort((a, b) => a - b);
  const at = (q: number) => sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
  const slowest = times.reduce((a, b) => (b.ms > a.ms ? b : a));
  console.log(
    `edit to verdict in the page, ${times.length} shipped levels (budget ${BUDGET_MS} ms)`,
  );
  console.log(
    `p50 ${at(0.5).toFixed(0)} ms, p95 ${at(0.95).toFixed(0)} ms, max ${slowest.ms.toFixed(0)} ms (level ${slowest.place})`,
  );
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
