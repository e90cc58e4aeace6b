/**
 * Screenshots of every console page, over a fortnight of made-up play sent through the game's own
 * protocol. Run by scripts/console-screenshots (not part of the tests).
 */
import path from 'node:path';
import { Client, TestClock, player, startTestServer } from './helpers';
import { CONSOLE_TOKEN, DAY, Studio } from './console-api.helpers';
import { config, made } from './experiments.helpers';
import { shipped } from './levels.helpers';
import { launch } from './console-browser.helpers';

const NAMES = ['Ann', 'Bo', 'Cyd', 'Dee', 'Eli', 'Fay', 'Gus', 'Hal', 'Ivy', 'Jo', 'Kai', 'Lu'];

/** A small deterministic random source, so every run draws the same pictures. */
function random(seed: number) {
  let s = seed;
  return () => {
    s = (s * 1103515245 + 12345) % 2147483648;
    return s / 2147483648;
  };
}

async function main() {
  const out = process.argv[2];
  const rnd = random(7);
  const clock = new TestClock();
  const start = Math.floor(Date.now() / DAY) * DAY - 13 * DAY + 9 * 3600000;
  clock.t = start;
  const server = await startTestServer({ engine: 'sqlite', clock });
  const players: { c: Client; level: number; token: string }[] = [];
  // A week in, level 6 (which most players lose) is made easier in a new set version.
  let levelSet = '0';
  for (let day = 0; day < 14; day++) {
    clock.t = start + day * DAY;
    if (day === 7) {
      const studio = await Studio.login(server, 'Mia');
      const easier = { ...shipped(6), playerHP: shipped(6).playerHP + 4 };
      const r = await studio.call('PUT', 'levels', {
        appId: 1,
        revision: 0,
        note: 'level 6 easier',
        levels: [{ id: 'Level 006', name: 'Level 006', level: easier }],
      });
      if (r.status !== 200) throw new Error(`publish: ${JSON.stringify(r.body)}`);
      levelSet = String(r.body.published.id);
    }
    const fresh = 6 + Math.floor(rnd() * 6);
    for (let i = 0; i < fresh; i++) {
      const name = `${NAMES[players.length % NAMES.length]}${players.length}`;
      const c = await player(server, { name, country: 'FR', coins: String(players.length * 37) });
      players.push({ c, level: 1, token: c.token });
      c.close();
    }
    for (const p of players) {
      if (p.level > 12 || rnd() > 0.55) continue;
      const c = await Client.open(server.url);
      c.token = p.token;
      await c.init();
      const tries = 1 + Math.floor(rnd() * 4);
      for (let t = 0; t < tries; t++) {
        const level = String(p.level);
        c.emit('log', { level, state: 'PLAY', event: 'log_play', levelSet });
        const hard = p.level === 6 ? (levelSet === '0' ? 0.35 : 0.1) : 0;
        const won = rnd() < 0.9 - p.level * 0.06 - hard;
        c.emit('log', { level, state: won ? 'WIN' : 'LOSE', event: 'log_play', levelSet });
        const type = won ? 'INTERSTITIAL' : 'REWARDED';
        c.emit('log', {
          type,
          state: 'SHOW',
          placement: 'mainscene',
          level: String(p.level),
          event: 'log_ads',
        });
        if (!won) {
          const state = rnd() < 0.8 ? 'COMPLETE' : 'FAIL';
          c.emit('log', {
            type,
            state,
            placement: 'mainscene',
            level: String(p.level),
            event: 'log_ads',
          });
        }
        c.emit('log', {
          source: 'max',
          revenue: (0.002 + rnd() * 0.01).toFixed(5),
          currency: 'USD',
          event: 'ad_revenue',
        });
        if (won) {
          p.level++;
          c.emit('update_property', {
            keyValues: { score: String(p.level * 100 + Math.floor(rnd() * 90)) },
            properties: null,
          });
          if (rnd() < 0.3) break;
        }
      }
      await c.ask('game_session', {
        sessionTime: 30 + rnd() * 600,
        launchCount: 2,
        sessionId: null,
        actions: [],
      });
      c.close();
    }
  }
  const browser = await launch();
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  const shot = (name: string) =>
    page.screenshot({ path: path.join(out, `console-${name}.png`), fullPage: true });
  await page.goto(`${server.url}/console/`);
  await page.waitForSelector('#login-token');
  await shot('login');
  await page.fill('#login-token', CONSOLE_TOKEN);
  await page.fill('#login-user', 'Mia');
  await page.click('button:text-is("Log in")');
  const visit = async (hash: string, name: string, then?: () => Promise<void>) => {
    await page.goto(`${server.url}/console/${hash}`);
    await page.waitForSelector('.content:not([aria-busy]) section');
    if (then) await then();
    await page.waitForTimeout(300);
    await shot(name);
  };
  await visit('#/overview', 'overview');
  await visit('#/funnel', 'funnel');
  await visit('#/levels', 'levels');
  await visit('#/editor/6', 'editor', async () => {
    await page.waitForSelector('#verdict-state');
    // A designer raises the goal's enemy past what the hero can reach.
    await page.fill('[data-field="towers[1].floorsList[2].ListEnemy[0].HP"]', '99');
    await page.waitForSelector('#verdict-state[data-winnable="false"]');
    // The game's frame plays the changed level, its camera's first look over.
    await page.waitForSelector('#game-preview[data-shown="2"]', { timeout: 30000 });
    const frame = page.frames().find((f) => f.url().endsWith('/play/preview.html'))!;
    await frame.waitForFunction(() => (globalThis as any).towerhero.state()?.heroReady, null, {
      timeout: 30000,
    });
  });
  await visit('#/ads', 'ads');
  await visit('#/leaderboards', 'leaderboards', async () => {
    await page.fill('#board-1 input', players[3].c.userId);
    await page.click('#board-1 button');
    await page.waitForSelector('#board-1 .around table');
  });
  await visit(`#/player/${players[3].c.userId}`, 'player');
  await visit('#/limits', 'limits');
  await visit('#/remote', 'remote', async () => {
    await page.fill('input[name=timeBetweenShowInterstitial]', '45');
    await page.click('button:text-is("Save changes")');
    await page.waitForSelector('#remote-history tbody tr:has-text("Mia")');
    await page.fill('input[name=timeStartToShowBanner]', 'soon');
    await page.click('button:text-is("Save changes")');
    await page.waitForSelector('#remote-status.error');
  });
  await experimentShot(out, browser);
  await browser.close();
  await server.close();
}

/**
 * The experiments page over a week of its own (a server of its own, so the other pages keep
 * their figures): B's values go with more wins on level 3.
 */
async function experimentShot(out: string, browser: Awaited<ReturnType<typeof launch>>) {
  const rnd = random(11);
  const clock = new TestClock();
  const start = Math.floor(Date.now() / DAY) * DAY - 6 * DAY + 9 * 3600000;
  clock.t = start;
  const server = await startTestServer({ engine: 'sqlite', clock });
  const studio = await Studio.login(server);
  const id = await made(studio, {
    name: 'Level 3 pacing',
    appId: 42,
    variants: [
      { name: 'A', percent: 50, values: {} },
      { name: 'B', percent: 50, values: { timeBetweenShowInterstitial: 45 } },
    ],
    metric: { kind: 'levelWinRate', level: 3 },
  });
  await studio.call('POST', `experiments/${id}/start`);
  const joined: { token: string; b: boolean }[] = [];
  for (let day = 0; day < 7; day++) {
    clock.t = start + day * DAY;
    for (const p of joined) {
      if (rnd() > (p.b ? 0.45 : 0.35)) continue;
      const c = await Client.open(server.url);
      c.token = p.token;
      await c.init();
      c.close();
    }
    for (let i = 0; i < 14 + Math.floor(rnd() * 8); i++) {
      const c = await player(server);
      const b = (await config(server, c.token)).timeBetweenShowInterstitial === '45';
      joined.push({ token: c.token, b });
      for (let level = 1; level <= 4; level++) {
        c.emit('log', { level: String(level), state: 'PLAY', event: 'log_play' });
        const chance = level === 3 ? (b ? 0.78 : 0.55) : 0.85;
        const won = rnd() < chance;
        c.emit('log', { level: String(level), state: won ? 'WIN' : 'LOSE', event: 'log_play' });
        if (won) {
          c.emit('log', { type: 'INTERSTITIAL', state: 'SHOW', placement: 'p', event: 'log_ads' });
        }
        if (!won) break;
      }
      await c.settle();
      c.close();
    }
  }
  const page = await browser.newPage({ viewport: { width: 1280, height: 860 } });
  await page.goto(`${server.url}/console/`);
  await page.fill('#login-token', CONSOLE_TOKEN);
  await page.fill('#login-user', 'Mia');
  await page.click('button:text-is("Log in")');
  await page.waitForSelector('nav');
  await page.goto(`${server.url}/console/#/experiments/${id}`);
  await page.waitForSelector('#experiment-groups');
  await page.waitForTimeout(300);
  await page.screenshot({ path: path.join(out, 'console-experiment.png'), fullPage: true });
  await page.close();
  await server.close();
}

main().catch((err) => {
  console.error(err);
  process.exit(1);
});
