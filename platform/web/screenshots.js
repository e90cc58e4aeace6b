// Screenshots of the browser build on a phone-sized page (390 x 844 CSS pixels, pixel ratio 2,
// touch), driven through the page's test hook: the menu, level 1 mid-fight, and the win screen.
//   node platform/web/screenshots.js URL OUT_DIR
const path = require('node:path');
const { chromium } = require(require.resolve('playwright-core', { paths: [path.join(__dirname, '../../server')] }));

const [url, out] = process.argv.slice(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, probe, ms = 20000) {
  for (const end = Date.now() + ms; ; await sleep(50)) {
    const v = await probe();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

(async () => {
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    const context = await browser.newContext({
      viewport: { width: 390, height: 844 },
      deviceScaleFactor: 2,
      isMobile: true,
      hasTouch: true,
    });
    const page = await context.newPage();
    const cdp = await context.newCDPSession(page);
    const hook = (f, ...a) => page.evaluate(([f, a]) => window.towerhero[f](...a), [f, a]);
    const touch = (type, p) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    const tap = async (name) => {
      const p = await until(name, () => hook('buttonPoint', name));
      await touch('touchStart', p);
      await sleep(80);
      await touch('touchEnd');
    };
    const shot = (name) => page.screenshot({ path: path.join(out, name) }).then(() => console.log(`Wrote ${out}/${name}`));

    await page.goto(url);
    await until('the menu', async () => (await hook('state'))?.scene === 'Menu');
    await sleep(1200);
    await shot('web-menu.png');
    await tap('Play');
    await until('level 1', async () => (await hook('state')).scene === 'Playing Scene');
    const offer = await until('the offer or the hero', async () =>
      (await hook('buttonPoint', 'Close')) || ((await hook('state')).heroReady ? 'ready' : null));
    if (offer !== 'ready') await tap('Close');
    for (const [t, f] of [[1, 0], [1, 1]]) {
      await until('the hero', async () => (await hook('state')).heroReady);
      const from = await hook('heroPoint');
      const to = await until('the floor', () => hook('dropPoint', t, f));
      await touch('touchStart', from);
      for (let i = 1; i <= 12; i++) {
        await touch('touchMove', { x: from.x + ((to.x - from.x) * i) / 12, y: from.y + ((to.y - from.y) * i) / 12 });
        await sleep(25);
      }
      await touch('touchEnd');
      if (t === 1 && f === 0) {
        await sleep(700);
        await shot('web-level.png');
      }
    }
    await until('the win screen', async () => (await hook('state')).scene === 'Win');
    await sleep(1500);
    await shot('web-win.png');
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
