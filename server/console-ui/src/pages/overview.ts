import { type Overview, get } from '../api';
import { COLORS, chart } from '../charts';
import { card, h, num, pct, seconds, table } from '../dom';
import type { Range } from '../main';

export async function overviewPage(range: Range): Promise<HTMLElement> {
  const o = await get<Overview>(`overview?from=${range.from}&to=${range.to}`);
  const t = o.totals;
  const labels = o.days.map((d) => d.date.slice(5));
  return h(
    'section',
    {},
    h('h1', {}, 'Overview'),
    h(
      'div',
      { class: 'cards' },
      card('New players', num(t.newPlayers)),
      card('Sessions', num(t.sessions)),
      card('Day-1 retention', pct(t.day1Retention), 'of new players, back the next day'),
      card('Day-7 retention', pct(t.day7Retention), 'back seven days later'),
      card('Median session', seconds(t.medianSessionSeconds)),
    ),
    h('h2', {}, 'Players and sessions per day'),
    chart(
      {
        type: 'bar',
        data: {
          labels,
          datasets: [
            {
              label: 'New players',
              data: o.days.map((d) => d.newPlayers),
              backgroundColor: COLORS.teal,
              stack: 'players',
            },
            {
              label: 'Returning players',
              data: o.days.map((d) => d.returningPlayers),
              backgroundColor: COLORS.blue,
              stack: 'players',
            },
            {
              label: 'Sessions',
              type: 'line',
              data: o.days.map((d) => d.sessions),
              borderColor: COLORS.orange,
              backgroundColor: COLORS.orange,
            } as never,
          ],
        },
        options: { scales: { x: { stacked: true }, y: { stacked: true, beginAtZero: true } } },
      },
      'Players and sessions per day',
    ),
    table(
      ['Day', 'Players', 'New', 'Returning', 'Sessions', 'New', 'Returning', 'Day 1', 'Day 7'],
      o.days
        .slice()
        .reverse()
        .map((d) => [
          d.date,
          num(d.players),
          num(d.newPlayers),
          num(d.returningPlayers),
          num(d.sessions),
          num(d.newSessions),
          num(d.returningSessions),
          pct(d.day1Retention),
          pct(d.day7Retention),
        ]),
      { class: 'data', id: 'overview-table' },
    ),
  );
}
