import { type Ads, get } from '../api';
import { COLORS, chart } from '../charts';
import { h, num, table } from '../dom';
import type { Range } from '../main';

export async function adsPage(range: Range): Promise<HTMLElement> {
  const a = await get<Ads>(`ads?from=${range.from}&to=${range.to}`);
  const dates = [
    ...new Set([...a.rows.map((r) => r.date), ...a.revenue.map((r) => r.date)]),
  ].sort();
  const perDay = (pick: (r: Ads['rows'][number]) => number) =>
    dates.map((d) => a.rows.filter((r) => r.date === d).reduce((s, r) => s + pick(r), 0));
  const currencies = [...new Set(a.revenue.map((r) => r.currency))].sort();
  const palette = [COLORS.gold, COLORS.purple, COLORS.grey];

  const totals = new Map<
    string,
    { type: string; placement: string; s: number; c: number; f: number }
  >();
  for (const r of a.rows) {
    const k = `${r.type}|${r.placement}`;
    const t = totals.get(k) ?? { type: r.type, placement: r.placement, s: 0, c: 0, f: 0 };
    t.s += r.shows;
    t.c += r.completions;
    t.f += r.failures;
    totals.set(k, t);
  }
  return h(
    'section',
    {},
    h('h1', {}, 'Ads'),
    chart(
      {
        type: 'bar',
        data: {
          labels: dates.map((d) => d.slice(5)),
          datasets: [
            { label: 'Shows', data: perDay((r) => r.shows), backgroundColor: COLORS.blue },
            {
              label: 'Completions',
              data: perDay((r) => r.completions),
              backgroundColor: COLORS.teal,
            },
            { label: 'Failures', data: perDay((r) => r.failures), backgroundColor: COLORS.orange },
            ...currencies.map(
              (c, i) =>
                ({
                  label: `Revenue ${c}`,
                  type: 'line',
                  data: dates.map(
                    (d) => a.revenue.find((r) => r.date === d && r.currency === c)?.revenue ?? 0,
                  ),
                  borderColor: palette[i % palette.length],
                  backgroundColor: palette[i % palette.length],
                  yAxisID: 'money',
                }) as never,
            ),
          ],
        },
        options: {
          scales: {
            y: { beginAtZero: true, title: { display: true, text: 'Ad events' } },
            money: {
              position: 'right',
              beginAtZero: true,
              grid: { drawOnChartArea: false },
              title: { display: true, text: 'Revenue' },
            },
          },
        },
      },
      'Ad events and revenue per day',
    ),
    h('h2', {}, 'By type and placement'),
    table(
      ['Type', 'Placement', 'Shows', 'Completions', 'Failures'],
      [...totals.values()].map((t) => [t.type, t.placement, num(t.s), num(t.c), num(t.f)]),
      { class: 'data', id: 'ads-totals' },
    ),
    h('h2', {}, 'Revenue per day'),
    table(
      ['Day', 'Currency', 'Revenue', 'Paid impressions'],
      a.revenue.map((r) => [r.date, r.currency, r.revenue.toFixed(4), num(r.impressions)]),
      { class: 'data', id: 'ads-revenue' },
    ),
    h('h2', {}, 'Per day'),
    table(
      ['Day', 'Type', 'Placement', 'Shows', 'Completions', 'Failures'],
      a.rows.map((r) => [
        r.date,
        r.type,
        r.placement,
        num(r.shows),
        num(r.completions),
        num(r.failures),
      ]),
      { class: 'data', id: 'ads-days' },
    ),
  );
}
