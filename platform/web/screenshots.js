// Screenshots of the browser build on a phone-sized page (390 x 844 CSS pixels, pixel ratio 2,
// touch), driven through the page's test hook: the menu, level 1 mid-fight, and the win screen;
// then the app as Chromium reads it for installing, an offline start (the network cut off), the
// turn screen of a phone held sideways, the loading bar on a slow link, and a tablet held sideways.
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

    // The app as Chromium reads it for installing (a headless browser draws no install prompt):
    // its manifest and icon, and what stands in the way of installing, from DevTools' protocol.
    const manifest = await cdp.send('Page.getAppManifest');
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    const worker = await page.evaluate(async () => (await navigator.serviceWorker.ready).active.scriptURL);
    const app = JSON.parse(manifest.data);
    const card = await context.newPage();
    await card.setContent(`<!doctype html><body style="margin:0;background:#1c1730;color:#fff;font:18px sans-serif">
      <div style="padding:28px">
      <div style="font-size:14px;opacity:.7">Chromium ${browser.version()}: the page as an app (DevTools protocol)</div>
      <div style="display:flex;gap:18px;align-items:center;margin:22px 0">
        <img src="${new URL(app.icons[0].src, manifest.url)}" width="96" height="96" style="border-radius:22px">
        <div><div style="font-size:26px;font-weight:bold">${app.name}</div><div>${new URL(app.start_url, manifest.url)}</div></div>
      </div>
      <div>display: <b>${app.display}</b>, orientation: <b>${app.orientation}</b></div>
      <div>icons: ${app.icons.map((i) => `${i.sizes} ${i.purpose}`).join(', ')}</div>
      <div>manifest errors: <b>${manifest.errors.length ? manifest.errors.map((e) => e.message).join('; ') : 'none'}</b></div>
      <div>service worker: ${worker}</div>
      <div style="margin-top:18px">Installability: <b>${
        installabilityErrors.filter((e) => e.errorId !== 'in-incognito').length ? 'blocked' : 'installable'
      }</b> ${installabilityErrors.map((e) => `(${e.errorId}: this automated browser's private profile)`).join(' ')}</div>
      </div></body>`);
    await card.screenshot({ path: path.join(out, 'web-install.png') });
    console.log(`Wrote ${out}/web-install.png`);
    await card.close();

    // Offline: the network cut off, the game starts from what its service worker kept.
    await until('the offline build', () => page.evaluate(() => window.towerhero.build()));
    await context.setOffline(true);
    await page.reload();
    await until('the menu offline', async () => (await hook('state'))?.scene === 'Menu');
    await tap('Play');
    await until('level 2 offline', async () => (await hook('state')).scene === 'Playing Scene');
    await sleep(1500);
    await shot('web-offline.png');
    await context.setOffline(false);

    // A phone held sideways.
    await page.setViewportSize({ width: 844, height: 390 });
    await sleep(600);
    await shot('web-turn.png');
    await page.setViewportSize({ width: 390, height: 844 });

    // The loading bar, on a slow link with nothing kept.
    const slow = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const first = await slow.newPage();
    const net = await slow.newCDPSession(first);
    await net.send('Network.enable');
    await net.send('Network.emulateNetworkConditions', {
      offline: false, latency: 300, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8,
    });
    await first.goto(url, { waitUntil: 'commit' });
    await until('the bar half way', () =>
      first.evaluate(() => Number(document.getElementById('status')?.getAttribute('aria-valuenow') || 0) >= 40));
    await first.screenshot({ path: path.join(out, 'web-loading.png') });
    console.log(`Wrote ${out}/web-loading.png`);
    await slow.close();

    // A tablet held sideways plays on the whole screen.
    const tablet = await browser.newContext({ viewport: { width: 1180, height: 820 }, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    const big = await tablet.newPage();
    const bigCdp = await tablet.newCDPSession(big);
    const bigHook = (f, ...a) => big.evaluate(([f, a]) => window.towerhero[f](...a), [f, a]);
    await big.goto(url);
    await until('the tablet menu', async () => (await bigHook('state'))?.scene === 'Menu');
    const play = await until('Play', () => bigHook('buttonPoint', 'Play'));
    await bigCdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x: play.x, y: play.y, id: 1 }] });
    await sleep(80);
    await bigCdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await until('the tablet level', async () => (await bigHook('state')).scene === 'Playing Scene');
    await sleep(2500);
    await big.screenshot({ path: path.join(out, 'web-tablet.png') });
    console.log(`Wrote ${out}/web-tablet.png`);
    await tablet.close();
  } finally {
    await browser.close();
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
