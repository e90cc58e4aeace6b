import assert from 'node:assert/strict';
import http from 'node:http';
import { Client, TestServer, player } from './helpers';

export const CONSOLE_TOKEN = 'test-console-token-4711';
// The server reads the setting when a test does not pass one; every test process sets its own.
process.env.CONSOLE_TOKEN = CONSOLE_TOKEN;

/** A logged-in studio user talking to the console's JSON API. */
export class Studio {
  cookie = '';
  csrf = '';

  constructor(readonly server: { url: string }) {}

  static async login(
    server: { url: string },
    user = 'Mia',
    token = CONSOLE_TOKEN,
  ): Promise<Studio> {
    const s = new Studio(server);
    const res = await fetch(`${server.url}/console/api/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token, user }),
    });
    if (res.status !== 200) throw new Error(`login answered ${res.status}`);
    s.cookie = (res.headers.get('set-cookie') ?? '').split(';')[0];
    s.csrf = ((await res.json()) as { csrfToken: string }).csrfToken;
    return s;
  }

  async call(
    method: string,
    path: string,
    body?: unknown,
    headers: Record<string, string> = {},
  ): Promise<{ status: number; body: any; headers: Headers }> {
    const res = await fetch(`${this.server.url}/console/api/${path}`, {
      method,
      headers: {
        ...(this.cookie ? { Cookie: this.cookie } : {}),
        ...(method !== 'GET'
          ? { 'X-CSRF-Token': this.csrf, 'Content-Type': 'application/json' }
          : {}),
        ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null, headers: res.headers };
  }

  async get(path: string): Promise<any> {
    const r = await this.call('GET', path);
    if (r.status !== 200)
      throw new Error(`GET ${path} answered ${r.status}: ${JSON.stringify(r.body)}`);
    return r.body;
  }
}

/**
 * One login attempt sent from `from`, a loopback address of the test's choosing (all of
 * 127.0.0.0/8 reaches the server), so that a test can be many clients at once.
 */
export function loginFrom(server: { url: string }, token: string, from: string): Promise<number> {
  const body = JSON.stringify({ token });
  return new Promise((resolve, reject) => {
    const req = http.request(
      `${server.url}/console/api/login`,
      {
        method: 'POST',
        localAddress: from,
        agent: false,
        headers: { 'Content-Type': 'application/json', 'Content-Length': Buffer.byteLength(body) },
      },
      (res) => {
        res.resume();
        res.on('end', () => resolve(res.statusCode ?? 0));
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

export async function served(server: TestServer): Promise<Record<string, string>> {
  return (await fetch(`${server.url}/remote-config`)).json() as Promise<Record<string, string>>;
}

export const DAY = 86400000;

const play = (level: number, state: string) => ({ level: String(level), state, event: 'log_play' });
const ad = (type: string, state: string, placement = 'mainscene') => ({
  log: '1',
  level: '3',
  type,
  state,
  placement,
  event: 'log_ads',
});

async function logs(c: Client, records: Record<string, string>[]) {
  for (const r of records) c.emit('log', r);
  await c.settle();
}

async function session(c: Client, sessionTime: number, sessionId: string | null = null) {
  const r = await c.ask('game_session', { sessionTime, launchCount: 1, sessionId, actions: [] });
  return r.id as string;
}

/**
 * Three players over a week, sent as the game sends them. Day 0 is the clock's first day.
 * Every expectation below is counted by hand from this story.
 */
export async function story(server: TestServer) {
  const a = await player(server, { name: 'Ann', score: '500', coins: '12' });
  const b = await player(server, { score: '700' });
  await logs(a, [play(1, 'PLAY'), play(1, 'WIN'), play(2, 'PLAY'), play(2, 'LOSE')]);
  await logs(a, [
    play(2, 'PLAY'),
    play(2, 'WIN'),
    ad('REWARDED', 'SHOW'),
    ad('REWARDED', 'COMPLETE'),
  ]);
  await logs(a, [{ source: 'max', revenue: '0.0125', currency: 'USD', event: 'ad_revenue' }]);
  await logs(b, [play(1, 'PLAY'), play(1, 'LOSE'), play(1, 'PLAY'), play(1, 'WIN')]);
  await logs(b, [ad('INTERSTITIAL', 'SHOW'), ad('REWARDED', 'FAIL')]);
  // A locale with a decimal comma writes revenue that way.
  await logs(b, [{ source: 'max', revenue: '0,0075', currency: 'USD', event: 'ad_revenue' }]);
  // Records the game never sends count nowhere.
  await logs(b, [
    { level: 'abc', state: 'PLAY', event: 'log_play' },
    { level: '0', state: 'PLAY', event: 'log_play' },
    { level: '4', state: 'DRAW', event: 'log_play' },
    ad('BANNER', 'SHOW'),
    { source: 'max', revenue: 'lots', currency: 'USD', event: 'ad_revenue' },
  ]);
  const first = await session(a, 30);
  // A later report of the same session replaces its length.
  assert.equal(await session(a, 95, first), first);
  await session(b, 40);
  a.close();
  b.close();

  server.clock.advance(DAY);
  const back = await Client.open(server.url);
  back.token = a.token;
  await back.init();
  await logs(back, [play(2, 'PLAY'), play(3, 'PLAY'), play(3, 'WIN')]);
  await session(back, 200);
  const c = await player(server, { score: '300' });
  await logs(c, [play(1, 'PLAY'), play(1, 'WIN'), ad('OPEN_ADS', 'SHOW', '<script>')]);
  await session(c, 10);
  back.close();
  c.close();

  server.clock.advance(6 * DAY);
  const late = await Client.open(server.url);
  late.token = b.token;
  await late.init();
  await logs(late, [play(2, 'PLAY')]);
  await session(late, 60);
  late.close();
  return { a: a.userId, b: b.userId, c: c.userId };
}
