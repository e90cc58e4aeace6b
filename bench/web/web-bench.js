// The browser build's budgets on an emulated phone in Debian's Chromium, for one or more builds
// side by side (scripts/web-bench starts this with the builds' folders):
//   - frames at 390x844 @3 with the CPU slowed 4x, over 10 s of play: the intervals between the
//     page's animation frames and the game's own work per frame (p50, p99);
//   - the first frame at 1.6 Mbit/s and 300 ms latency with a cold cache, and the bytes
//     transferred before it (compressed, as sent);
//   - an offline start after one visit, the server stopped: the time to the menu.
//   node bench/web/web-bench.js SITE_DIR [SITE_DIR...]
// Each build is served by its own game server on a free loopback port. Figures, not verdicts:
// the budgets are printed beside them.
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { spawn } = require('node:child_process');
const server = path.join(__dirname, '../../server');
const { chromium } = require(require.resolve('playwright-core', { paths: [server] }));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, probe, ms = 60000) {
  for (const end = Date.now() + ms; ; await sleep(20)) {
    const v = await probe().catch(() => null);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}
const pct = (values, q) => {
  const s = [...values].sort((a, b) => a - b);
  return s.length ? s[Math.min(s.length - 1, Math.floor(q * s.length))] : NaN;
};

// A game server for `site` on `port` (0: any) with its data in `data`; resolves with its port.
function serve(site, port, data) {
  const portFile = path.join(data, 'port');
  fs.rmSync(portFile, { force: true });
  const child = spawn(process.execPath, [path.join(server, 'dist/src/main.js')], {
    env: { ...process.env, WEB_DIR: site, PORT: String(port), PORT_FILE: portFile, DATA_DIR: data, HOST: '127.0.0.1' },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return until('the server', async () => fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8').trim()).then(
    (p) => ({ child, port: Number(p) }),
  );
}
function stop(s) {
  return new Promise((resolve) => {
    s.child.once('exit', resolve);
    s.child.kill();
  });
}

const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

async function open(context, url, { cpu = 1, network = null } = {}) {
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate: cpu });
  if (network) {
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', { offline: false, ...network });
  }
  await page.goto(url, { waitUntil: 'commit' });
  return { page, cdp };
}
const hook = (page, f, ...a) => page.evaluate(([f, a]) => window.towerhero[f](...a), [f, a]);

async function frames(browser, url, maxRatio = null) {
  const context = await browser.newContext(PHONE);
  if (maxRatio) await context.addInitScript((r) => (window.towerheroMaxRatio = r), maxRatio);
  try {
    const { page, cdp } = await open(context, url, { cpu: 4 });
    await until('the menu', async () => (await hook(page, 'state'))?.scene === 'Menu');
    const touch = (type, p) =>
      cdp.send('Input.dispatchTouchEvent', { type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [] });
    const tap = async (name) => {
      const p = await until(name, () => hook(page, 'buttonPoint', name));
      await touch('touchStart', p);
      await sleep(80);
      await touch('touchEnd');
    };
    await tap('Play');
    await until('level 1', async () => (await hook(page, 'state')).scene === 'Playing Scene');
    // The intervals between animation frames, as the page sees them.
    await page.evaluate(() => {
      window.thIntervals = [];
      let last = 0;
      const step = (t) => {
        if (last) window.thIntervals.push(t - last);
        last = t;
        requestAnimationFrame(step);
      };
      requestAnimationFrame(step);
    });
    const work0 = (await hook(page, 'frameTimes')).length;
    const end = Date.now() + 10000;
    // Ten seconds of play: the hero dragged about and dropped on his own tower, over and over.
    while (Date.now() < end) {
      const s = await hook(page, 'state');
      if (s.scene !== 'Playing Scene') break;
      const offer = await hook(page, 'buttonPoint', 'Close');
      if (offer) {
        await touch('touchStart', offer);
        await touch('touchEnd');
        continue;
      }
      const from = await hook(page, 'heroPoint');
      if (!from || !s.heroReady) {
        await sleep(100);
        continue;
      }
      await touch('touchStart', from);
      for (let i = 1; i <= 20; i++) {
        await touch('touchMove', { x: from.x + 60 * Math.sin(i / 3), y: from.y - 4 * i });
        await sleep(30);
      }
      await touch('touchMove', from);
      await touch('touchEnd');
      await sleep(400);
    }
    const intervals = await page.evaluate(() => window.thIntervals);
    const work = (await hook(page, 'frameTimes')).slice(work0);
    return {
      intervalP50: pct(intervals, 0.5),
      intervalP99: pct(intervals, 0.99),
      workP50: pct(work, 0.5),
      workP99: pct(work, 0.99),
      frames: intervals.length,
    };
  } finally {
    await context.close();
  }
}

async function firstFrame(browser, url) {
  const context = await browser.newContext(PHONE);
  try {
    const { page } = await open(context, url, {
      network: { latency: 300, downloadThroughput: 1.6e6 / 8, uploadThroughput: 750e3 / 8 },
    });
    const ms = await until('the first frame', () => page.evaluate(() => window.towerhero?.firstFrameMs), 120000);
    const bytes = await page.evaluate((at) => {
      const nav = performance.getEntriesByType('navigation')[0];
      let n = nav ? nav.transferSize : 0;
      for (const r of performance.getEntriesByType('resource')) if (r.responseEnd <= at) n += r.transferSize;
      return n;
    }, ms);
    return { firstFrameMs: ms, bytesBefore: bytes };
  } finally {
    await context.close();
  }
}

async function offlineStart(browser, site) {
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'th-web-bench-'));
  let s = await serve(site, 0, data);
  const url = `http://127.0.0.1:${s.port}/play/`;
  const context = await browser.newContext(PHONE);
  try {
    const { page } = await open(context, url);
    await until('the menu', async () => (await hook(page, 'state'))?.scene === 'Menu');
    // A build without a service worker has no offline start.
    const worker = await page.evaluate(() => typeof window.towerhero.build === 'function');
    const kept = worker && (await until('the build kept', () => page.evaluate(() => window.towerhero.build())));
    await stop(s);
    s = null;
    if (!kept) return { menuMs: null, offlineFirstMs: null };
    await page.goto(url, { waitUntil: 'commit' });
    const menuMs = await until('the menu offline', async () =>
      (await hook(page, 'state'))?.scene === 'Menu' ? page.evaluate(() => performance.now()) : null,
    );
    // The splash scene comes first and hands over after its loading time.
    const offlineFirstMs = await page.evaluate(() => window.towerhero.firstFrameMs);
    return { menuMs, offlineFirstMs };
  } finally {
    await context.close();
    if (s) await stop(s);
    fs.rmSync(data, { recursive: true, force: true });
  }
}

(async () => {
  const sites = process.argv.slice(2);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  const rows = [];
  try {
    for (const site of sites) {
      const data = fs.mkdtempSync(path.join(os.tmpdir(), 'th-web-bench-'));
      const s = await serve(site, 0, data);
      const url = `http://127.0.0.1:${s.port}/play/`;
      try {
        const f = await frames(browser, url);
        const first = await firstFrame(browser, url);
        rows.push({ site, ...f, ...first });
        // This build's backing store bounded at 3 pixels per CSS pixel instead of its own bound.
        if (site === sites[0]) {
          const at3 = await frames(browser, url, 3);
          rows[rows.length - 1].at3 = at3;
        }
      } finally {
        await stop(s);
        fs.rmSync(data, { recursive: true, force: true });
      }
      Object.assign(rows[rows.length - 1], await offlineStart(browser, site));
    }
  } finally {
    await browser.close();
  }
  const fmt = (v, d = 1) => (v == null || Number.isNaN(v) ? '-' : v.toFixed(d));
  console.log(`Chromium ${browser.version()}, ${os.cpus()[0].model}, ${os.cpus().length} cores`);
  console.log('budget                                    ' + rows.map((r) => path.basename(path.resolve(r.site, '../..')).padStart(14)).join(''));
  const line = (name, f) => console.log(name.padEnd(42) + rows.map((r) => f(r).padStart(14)).join(''));
  line('frame interval p50 (<= 17 ms, CPU /4)', (r) => fmt(r.intervalP50));
  line('frame interval p99 (<= 34 ms, CPU /4)', (r) => fmt(r.intervalP99));
  line("game's work per frame p50 (ms, CPU /4)", (r) => fmt(r.workP50, 2));
  line("game's work per frame p99 (ms, CPU /4)", (r) => fmt(r.workP99, 2));
  line('  the same, backing store @3: p50', (r) => (r.at3 ? fmt(r.at3.intervalP50) : '-'));
  line('  the same, backing store @3: p99', (r) => (r.at3 ? fmt(r.at3.intervalP99) : '-'));
  line("  the same, backing store @3: work p50", (r) => (r.at3 ? fmt(r.at3.workP50, 2) : '-'));
  line("  the same, backing store @3: work p99", (r) => (r.at3 ? fmt(r.at3.workP99, 2) : '-'));
  line('first frame, 1.6 Mbit/s 300 ms (<= 2000 ms)', (r) => fmt(r.firstFrameMs, 0));
  line('bytes before it (<= 600 KB)', (r) => `${fmt(r.bytesBefore / 1000, 0)} KB`);
  line('offline start to the menu (<= 1000 ms)', (r) => fmt(r.menuMs, 0));
  line('  the same, to its first frame (the splash)', (r) => fmt(r.offlineFirstMs, 0));
  for (const r of rows) console.log(`${path.basename(path.resolve(r.site, '../..'))}: ${r.site}`);
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
