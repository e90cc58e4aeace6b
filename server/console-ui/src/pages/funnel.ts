import { type LevelRow, get } from '../api';
import { COLORS, chart } from '../charts';
import { h, num, pct, table } from '../dom';
import type { Range } from '../main';

/** The level after which the most players are gone: the largest drop to the next level. */
export function stopLevel(rows: LevelRow[]): number | null {
  let best: number | null = null;
  let most = 0;
  for (let i = 0; i + 1 < rows.length; i++) {
    const drop = rows[i].players - rows[i + 1].players;
    if (drop > most) {
      most = drop;
      best = rows[i].level;
    }
  }
  return best;
}

export async function funnelPage(range: Range): Promise<HTMLElement> {
  const rows = await get<LevelRow[]>(`funnel?from=${range.from}&to=${range.to}`);
  const stop = stopLevel(rows);
  const at = rows.findIndex((r) => r.level === stop);
  const lost = at >= 0 ? rows[at].players - rows[at + 1].players : 0;
  return h(
    'section',
    {},
    h('h1', {}, 'Level funnel'),
    stop !== null
      ? h(
          'p',
          { class: 'callout', id: 'stop-level' },
          `Most players stop at level ${stop}: `,
          h('strong', {}, `${num(lost)} of ${num(rows[at].players)}`),
          ` who started it (${pct(lost / rows[at].players)}) never started level ${rows[at + 1].level}.`,
        )
      : null,
    chart(
      {
        type: 'bar',
        data: {
          labels: rows.map((r) => String(r.level)),
          datasets: [
            {
              label: 'Players who started the level',
              data: rows.map((r) => r.players),
              backgroundColor: rows.map((r) => (r.level === stop ? COLORS.orange : COLORS.blue)),
              yAxisID: 'y',
            },
            {
              label: 'Win rate (wins per start)',
              type: 'line',
              data: rows.map((r) => (r.winRate === null ? null : r.winRate * 100)),
              borderColor: COLORS.teal,
              backgroundColor: COLORS.teal,
              yAxisID: 'rate',
            } as never,
          ],
        },
        options: {
          scales: {
            x: { title: { display: true, text: 'Level' } },
            y: { beginAtZero: true, title: { display: true, text: 'Players' } },
            rate: {
              position: 'right',
              min: 0,
              max: 100,
              grid: { drawOnChartArea: false },
              title: { display: true, text: 'Win rate %' },
            },
          },
        },
      },
      'Players and win rate per level',
      320,
    ),
    table(
      ['Level', 'Players', 'Reached', 'Starts', 'Wins', 'Losses', 'Win rate'],
      rows.map((r) => [
        String(r.level),
        num(r.players),
        pct(r.share),
        num(r.starts),
        num(r.wins),
        num(r.losses),
        pct(r.winRate),
      ]),
      { class: 'data', id: 'funnel-table' },
      (i) => (rows[i].level === stop ? { class: 'stop' } : {}),
    ),
    h(
      'p',
      { class: 'hint' },
      'Players: distinct players who started the level in the range. Reached: their share of the players who started any level.',
    ),
  );
}
