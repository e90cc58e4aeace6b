// What the browser build downloads in each language on an emulated phone with a cold cache:
// the bytes before the first frame and in all, once the menu is up and the page has fetched
// nothing more for two seconds (compressed, as sent), with the fonts among them.
//   node bench/web/lang-bytes.js SITE_DIR [CODE...]     (codes: en ja by default)
// The build is served by its own game server on a free loopback port, visited once first: the
// server compresses a large file beside sending it as it is the first time it is asked for.
// Figures, not verdicts.
const path = require('node:path');
const fs = require('node:fs');
const os = require('node:os');
const { spawn } = require('node:child_process');
const server = path.join(__dirname, '../../server');
const { chromium } = require(require.resolve('playwright-core', { paths: [server] }));

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, probe, ms = 120000) {
  for (const end = Date.now() + ms; ; await sleep(50)) {
    const v = await probe().catch(() => null);
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
  }
}

function serve(site, data) {
  const portFile = path.join(data, 'port');
  const child = spawn(process.execPath, [path.join(server, 'dist/src/main.js')], {
    env: {
      ...process.env,
      WEB_DIR: site,
      PORT: '0',
      PORT_FILE: portFile,
      DATA_DIR: data,
      HOST: '127.0.0.1',
    },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  return until(
    'the server',
    async () => fs.existsSync(portFile) && fs.readFileSync(portFile, 'utf8').trim(),
  ).then((p) => ({ child, port: Number(p) }));
}

const PHONE = {
  viewport: { width: 390, height: 844 },
  deviceScaleFactor: 3,
  isMobile: true,
  hasTouch: true,
};

async function visit(browser, url, code) {
  // The browser's own language is English, so only ?lang= asks for another.
  const context = await browser.newContext({ ...PHONE, locale: 'en-US' });
  try {
    const page = await context.newPage();
    await page.goto(`${url}?lang=${encodeURIComponent(code)}`, { waitUntil: 'commit' });
    const first = await until('the first frame', () =>
      page.evaluate(() => window.towerhero?.firstFrameMs),
    );
    await until('the menu', () =>
      page.evaluate(() => window.towerhero?.state?.()?.scene === 'Menu'),
    );
    const count = () => page.evaluate(() => performance.getEntriesByType('resource').length);
    for (let n = await count(), quiet = 0; quiet < 2000;) {
      await sleep(250);
      const m = await count();
      quiet = m === n ? quiet + 250 : 0;
      n = m;
    }
    return await page.evaluate((at) => {
      const nav = performance.getEntriesByType('navigation')[0];
      const all = [nav, ...performance.getEntriesByType('resource')].filter(Boolean);
      const sum = (list) => list.reduce((n, r) => n + r.transferSize, 0);
      const fonts = all.filter((r) => r.name.endsWith('.woff2'));
      return {
        before: sum(all.filter((r) => r.responseEnd <= at)),
        total: sum(all),
        fonts: fonts
          .map((r) => `${r.name.split('/').pop()} ${(r.transferSize / 1000).toFixed(1)} KB`)
          .join(', '),
      };
    }, first);
  } finally {
    await context.close();
  }
}

(async () => {
  const [site, ...asked] = process.argv.slice(2);
  const codes = asked.length ? asked : ['en', 'ja'];
  const data = fs.mkdtempSync(path.join(os.tmpdir(), 'th-lang-bytes-'));
  const s = await serve(site, data);
  const browser = await chromium.launch({
    executablePath: process.env.CHROMIUM_PATH || '/usr/bin/chromium',
    headless: true,
    args: process.getuid() === 0 ? ['--no-sandbox'] : [],
  });
  try {
    console.log(
      `Chromium ${browser.version()}, ${os.cpus()[0].model}, load ${os.loadavg()[0].toFixed(1)}`,
    );
    await visit(browser, `http://127.0.0.1:${s.port}/play/`, codes[0]);
    for (const code of codes) {
      const r = await visit(browser, `http://127.0.0.1:${s.port}/play/`, code);
      const kb = (n) => `${(n / 1000).toFixed(0)} KB`;
      console.log(
        `?lang=${code}: before the first frame ${kb(r.before)}, in all ${kb(r.total)}; fonts: ${r.fonts}`,
      );
    }
  } finally {
    await browser.close();
    s.child.kill();
    fs.rmSync(data, { recursive: true, force: true });
  }
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
