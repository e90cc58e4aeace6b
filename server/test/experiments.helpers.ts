import assert from 'node:assert/strict';
import http from 'node:http';
import { Studio } from './console-api.helpers';
import { TestServer, player } from './helpers';

/**
 * The remote configuration a game gets, with or without its session token; each on a connection
 * of its own, so that several workers take turns.
 */
export function config(server: { url: string }, token?: string): Promise<Record<string, string>> {
  return new Promise((resolve, reject) => {
    const req = http.get(
      `${server.url}/remote-config`,
      { agent: false, headers: token === undefined ? {} : { 'X-Player-Token': token } },
      (res) => {
        let text = '';
        res.on('data', (d) => (text += d));
        res.on('end', () => {
          if (res.statusCode !== 200) return reject(new Error(`answered ${res.statusCode}`));
          resolve(JSON.parse(text));
        });
      },
    );
    req.on('error', reject);
  });
}

/** Creates an experiment through the console's API; its id. */
export async function made(studio: Studio, body: unknown): Promise<number> {
  const r = await studio.call('POST', 'experiments', body);
  assert.equal(r.status, 200, JSON.stringify(r.body));
  return r.body.id;
}

/**
 * Players who join, are served their group's values, and play level 3 once: of group G's players
 * the share `win[G]` wins, spread evenly over the order they come in (so the shares are exact
 * whatever the group sizes). Also: each player of B sees two interstitials, of A one.
 */
export async function population(
  server: TestServer,
  key: string,
  count: number,
  win: Record<string, number>,
) {
  const seen: Record<string, number> = { A: 0, B: 0 };
  const groups: Record<string, { group: string; token: string }> = {};
  for (let start = 0; start < count; start += 20) {
    await Promise.all(
      Array.from({ length: Math.min(20, count - start) }, async () => {
        const c = await player(server);
        const group = (await config(server, c.token))[key] === '45' ? 'B' : 'A';
        groups[c.userId] = { group, token: c.token };
        const k = seen[group]++;
        const state =
          Math.floor((k + 1) * win[group]) > Math.floor(k * win[group]) ? 'WIN' : 'LOSE';
        c.emit('log', { event: 'log_play', level: '3', state: 'PLAY' });
        c.emit('log', { event: 'log_play', level: '3', state });
        for (let i = 0; i < (group === 'B' ? 2 : 1); i++) {
          c.emit('log', { event: 'log_ads', type: 'INTERSTITIAL', state: 'SHOW', placement: 'p' });
        }
        await c.settle();
        c.close();
      }),
    );
  }
  return groups;
}
