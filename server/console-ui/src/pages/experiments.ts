import { ApiError, get, post } from '../api';
import { h, num, pct, table, when } from '../dom';
import { placeWarning } from '../place-warning';

export interface Variant {
  name: string;
  percent: number;
  values: Record<string, string>;
  levelSetVersion?: number;
}

export interface Experiment {
  id: number;
  name: string;
  appId: number;
  state: 'draft' | 'running' | 'stopped' | 'rolled-out';
  variants: Variant[];
  metric: { kind: string; level?: number };
  alpha: number;
  newPlayersOnly: boolean;
  who: string;
  createdAt: string;
  startedAt: string | null;
  stoppedAt: string | null;
  rolledOut: string | null;
}

interface Group {
  name: string;
  percent: number;
  players: number;
  metric: { value: number | null; low: number | null; high: number | null };
  funnel: {
    level: number;
    players: number;
    starts: number;
    wins: number;
    winRate: number | null;
  }[];
  retention: { day1: number | null; day7: number | null };
  perPlayer: {
    levelsCompleted: number | null;
    interstitials: number | null;
    rewardedVideos: number | null;
  };
  days: { date: string; value: number | null }[];
}

interface Report extends Experiment {
  groups: Group[];
  verdict: {
    ahead: string | null;
    significant: boolean;
    pValue: number | null;
    playersNeeded: number | null;
    test: string | null;
    call: 'ahead' | 'too-early' | 'no-difference';
  };
}

const METRICS: { kind: string; label: string; rate: boolean }[] = [
  { kind: 'levelWinRate', label: 'Win rate of a level', rate: true },
  { kind: 'day1Retention', label: 'Day-1 retention', rate: true },
  { kind: 'day7Retention', label: 'Day-7 retention', rate: true },
  { kind: 'levelsCompleted', label: 'Levels completed per player', rate: false },
  { kind: 'interstitials', label: 'Interstitials per player', rate: false },
  { kind: 'rewardedVideos', label: 'Rewarded videos per player', rate: false },
];

const COLOURS = [
  '#2e6fd8',
  '#d8572e',
  '#2e9d5b',
  '#8a4fd8',
  '#c9a100',
  '#0f9aa8',
  '#b23a78',
  '#555',
];

function metricLabel(m: Experiment['metric']): string {
  const found = METRICS.find((x) => x.kind === m.kind);
  const label = found?.label ?? m.kind;
  return m.kind === 'levelWinRate' ? `win rate of level ${m.level}` : label.toLowerCase();
}

function isRate(kind: string): boolean {
  return METRICS.find((x) => x.kind === kind)?.rate ?? false;
}

function metricText(kind: string, v: number | null): string {
  if (v === null) return '–';
  return isRate(kind) ? pct(v) : v.toFixed(2);
}

function perPlayer(v: number | null): string {
  return v === null ? '–' : v.toFixed(2);
}

/** One sentence a studio can act on. */
export function verdictText(r: Report): string {
  const v = r.verdict;
  const p =
    v.pValue === null ? '' : ` (p = ${v.pValue < 0.0001 ? '< 0.0001' : v.pValue.toFixed(4)})`;
  const at = `at the ${(r.alpha * 100).toFixed(r.alpha * 100 < 1 ? 1 : 0)} % level`;
  if (v.call === 'ahead') {
    return `${v.ahead} is ahead on ${metricLabel(r.metric)}, and the difference is significant ${at}${p}.`;
  }
  if (v.call === 'too-early') {
    if (v.playersNeeded === null) return `Too early to tell: no group has figures yet.`;
    const fewest = Math.min(...r.groups.map((g) => g.players));
    const more = Math.max(0, v.playersNeeded - fewest);
    return (
      `Too early to tell: no significant difference ${at} yet${p}. At the effect seen so far, ` +
      `each group needs about ${num(v.playersNeeded)} players (${num(more)} more).`
    );
  }
  return `No significant difference ${at}${p}.`;
}

/** The goal metric day by day, one line per group, as an SVG drawing. */
function dayChart(r: Report): SVGSVGElement {
  const ns = 'http://www.w3.org/2000/svg';
  const el = <K extends keyof SVGElementTagNameMap>(
    tag: K,
    attrs: Record<string, string | number>,
  ) => {
    const e = document.createElementNS(ns, tag);
    for (const [k, v] of Object.entries(attrs)) e.setAttribute(k, String(v));
    return e;
  };
  const W = 640;
  const H = 220;
  const pad = { l: 56, r: 28, t: 30, b: 28 };
  const days = r.groups[0]?.days ?? [];
  const values = r.groups.flatMap((g) => g.days.map((d) => d.value)).filter((v) => v !== null);
  const top = isRate(r.metric.kind) ? 1 : Math.max(0.001, ...(values as number[])) * 1.1;
  const x = (i: number) =>
    pad.l + (days.length < 2 ? 0 : (i * (W - pad.l - pad.r)) / (days.length - 1));
  const y = (v: number) => H - pad.b - (v / top) * (H - pad.t - pad.b);
  const svg = el('svg', {
    viewBox: `0 0 ${W} ${H}`,
    width: '100%',
    style: `max-width: ${W * 1.6}px`,
    role: 'img',
    id: 'experiment-chart',
    'aria-label': `${metricLabel(r.metric)} by day and group`,
  });
  for (const f of [0, 0.5, 1]) {
    svg.append(
      el('line', { x1: pad.l, x2: W - pad.r, y1: y(top * f), y2: y(top * f), stroke: '#d8dee9' }),
    );
    const t = el('text', {
      x: pad.l - 6,
      y: y(top * f) + 4,
      'text-anchor': 'end',
      'font-size': 11,
    });
    t.textContent = metricText(r.metric.kind, top * f);
    svg.append(t);
  }
  days.forEach((d, i) => {
    if (days.length > 8 && i % Math.ceil(days.length / 8) !== 0 && i !== days.length - 1) return;
    const t = el('text', { x: x(i), y: H - 8, 'text-anchor': 'middle', 'font-size': 11 });
    t.textContent = d.date.slice(5);
    svg.append(t);
  });
  r.groups.forEach((g, gi) => {
    const colour = COLOURS[gi % COLOURS.length];
    const points = g.days
      .map((d, i) => (d.value === null ? null : `${x(i).toFixed(1)},${y(d.value).toFixed(1)}`))
      .filter((p) => p !== null);
    if (points.length > 1) {
      svg.append(
        el('polyline', {
          points: points.join(' '),
          fill: 'none',
          stroke: colour,
          'stroke-width': 2,
        }),
      );
    }
    for (const p of points) {
      const [cx, cy] = p!.split(',');
      svg.append(el('circle', { cx, cy, r: 3, fill: colour }));
    }
    const label = el('text', {
      x: pad.l + gi * 90,
      y: 14,
      fill: colour,
      'font-size': 12,
    });
    label.textContent = `● ${g.name}`;
    svg.append(label);
  });
  return svg;
}

function valuesText(values: Record<string, string>): string {
  const e = Object.entries(values);
  return e.length === 0 ? '(published values)' : e.map(([k, v]) => `${k} = ${v}`).join(', ');
}

/** "key=value, key=value" as the API's values. */
function readValues(text: string): Record<string, string> {
  const out: Record<string, string> = {};
  for (const part of text
    .split(',')
    .map((s) => s.trim())
    .filter(Boolean)) {
    const i = part.indexOf('=');
    if (i < 1) throw new Error(`"${part}" is not field=value`);
    out[part.slice(0, i).trim()] = part.slice(i + 1).trim();
  }
  return out;
}

function createForm(app: number, done: (id: number) => void): HTMLElement {
  const status = h('p', { class: 'status', role: 'status', id: 'experiment-status' });
  const name = h('input', {
    name: 'name',
    id: 'experiment-name',
    required: true,
    'aria-label': 'name',
  });
  const appId = h('input', { name: 'appId', type: 'number', value: app, 'aria-label': 'app id' });
  const metric = h(
    'select',
    { name: 'metric', id: 'experiment-metric', 'aria-label': 'goal metric' },
    ...METRICS.map((m) => h('option', { value: m.kind }, m.label)),
  );
  const level = h('input', {
    name: 'level',
    type: 'number',
    value: 1,
    min: 1,
    id: 'experiment-level',
    'aria-label': 'level',
  });
  const alpha = h('input', {
    name: 'alpha',
    type: 'number',
    step: '0.01',
    value: '0.05',
    'aria-label': 'alpha',
  });
  const fresh = h('input', { name: 'newPlayersOnly', type: 'checkbox' });
  const variants = h('tbody', {});
  const addVariant = (vName: string, percent: number) => {
    const i = variants.children.length;
    variants.append(
      h(
        'tr',
        { class: 'variant' },
        h(
          'td',
          {},
          h('input', {
            name: `variant-${i}-name`,
            value: vName,
            'aria-label': `variant ${i + 1} name`,
            size: 8,
          }),
        ),
        h(
          'td',
          {},
          h('input', {
            name: `variant-${i}-percent`,
            type: 'number',
            value: percent,
            min: 1,
            max: 99,
            'aria-label': `variant ${i + 1} percent`,
          }),
        ),
        h(
          'td',
          {},
          h('input', {
            name: `variant-${i}-values`,
            placeholder: 'field=value, …',
            size: 40,
            'aria-label': `variant ${i + 1} values`,
          }),
        ),
        h(
          'td',
          {},
          h('input', {
            name: `variant-${i}-levels`,
            type: 'number',
            min: 1,
            placeholder: 'published',
            'aria-label': `variant ${i + 1} level set version`,
          }),
        ),
      ),
    );
  };
  addVariant('A', 50);
  addVariant('B', 50);
  const form = h(
    'form',
    {
      id: 'experiment-form',
      class: 'experiment-form',
      onsubmit: async (ev: Event) => {
        ev.preventDefault();
        status.className = 'status';
        try {
          const read = [...variants.querySelectorAll('tr')].map((tr) => {
            const [n, p, v, l] = [...tr.querySelectorAll('input')].map((x) => x.value.trim());
            return {
              name: n,
              percent: Number(p),
              values: readValues(v),
              ...(l ? { levelSetVersion: Number(l) } : {}),
            };
          });
          const made = await post<Experiment>('experiments', {
            name: name.value.trim(),
            appId: Number(appId.value),
            variants: read,
            metric:
              metric.value === 'levelWinRate'
                ? { kind: metric.value, level: Number(level.value) }
                : { kind: metric.value },
            alpha: Number(alpha.value),
            newPlayersOnly: fresh.checked,
          });
          done(made.id);
        } catch (err) {
          const e = err as ApiError;
          status.textContent = `Refused: ${e.message}${e.field ? ` (${e.field})` : ''}`;
          status.className = 'status error';
        }
      },
    },
    h(
      'div',
      { class: 'inline' },
      h('label', {}, 'Name ', name),
      h('label', {}, 'App ', appId),
      h('label', {}, 'Goal ', metric),
      h('label', {}, 'Level (for a win rate) ', level),
      h('label', {}, 'Alpha ', alpha),
      h('label', {}, fresh, ' new players only'),
    ),
    h(
      'table',
      { class: 'data' },
      h(
        'thead',
        {},
        h(
          'tr',
          {},
          ...['Variant', 'Percent', 'Remote values', 'Level set version'].map((c) =>
            h('th', { scope: 'col' }, c),
          ),
        ),
      ),
      variants,
    ),
    h(
      'button',
      {
        type: 'button',
        class: 'small',
        onclick: () => addVariant(String.fromCharCode(65 + variants.children.length), 0),
      },
      'Add a variant',
    ),
    ' ',
    h('button', { type: 'submit', class: 'primary' }, 'Create'),
    status,
  );
  return form;
}

export async function experimentsPage(
  id: string,
  go: (path: string) => void,
): Promise<HTMLElement> {
  if (id) return experimentPage(Number(id), go);
  const [list, boards] = await Promise.all([
    get<Experiment[]>('experiments'),
    get<{ app: number }>('leaderboards?top=1'),
  ]);
  return h(
    'section',
    {},
    h('h1', {}, 'Experiments'),
    h(
      'p',
      { class: 'hint' },
      "Each player is placed in a group by a hash of their id and the experiment's, when the game first asks for its configuration with its session token, and stays there. A group's values go on top of the published ones.",
    ),
    table(
      ['#', 'Name', 'State', 'Goal', 'Variants', 'Started', ''],
      list.map((e) => [
        String(e.id),
        e.name,
        h('span', { class: `badge state-${e.state}` }, e.state),
        metricLabel(e.metric),
        e.variants.map((v) => `${v.name} ${v.percent} %`).join(' · '),
        when(e.startedAt),
        h('a', { href: `#/experiments/${e.id}`, 'data-experiment': e.id }, 'Open'),
      ]),
      { class: 'data', id: 'experiments-table' },
      () => ({}),
      'No experiments yet.',
    ),
    h('h2', {}, 'New experiment'),
    createForm(boards.app, (made) => go(`experiments/${made}`)),
  );
}

async function experimentPage(id: number, go: (path: string) => void): Promise<HTMLElement> {
  const r = await get<Report>(`experiments/${id}`);
  const status = h('p', { class: 'status', role: 'status', id: 'experiment-action-status' });
  const act = async (path: string, body: unknown = {}) => {
    try {
      await post(`experiments/${id}/${path}`, body);
      go(`experiments/${id}`);
    } catch (err) {
      status.className = 'status error';
      // A group's level set that changes a place players stand past goes out only once the
      // operator has read how many it concerns, as for a roll back.
      const warning = placeWarning(err, 'rollout', 'Roll out anyway', () =>
        act(path, { ...(body as object), confirm: true }),
      );
      if (warning) {
        status.replaceChildren(...warning);
      } else {
        status.textContent = `Refused: ${(err as Error).message}`;
      }
    }
  };
  const chosen = h(
    'select',
    { id: 'rollout-variant', 'aria-label': 'variant to roll out' },
    ...r.variants.map((v) =>
      h('option', { value: v.name, selected: v.name === r.verdict.ahead }, v.name),
    ),
  );
  const actions = h(
    'div',
    { class: 'inline actions' },
    r.state === 'draft'
      ? h(
          'button',
          { type: 'button', class: 'primary', id: 'experiment-start', onclick: () => act('start') },
          'Start',
        )
      : null,
    r.state === 'running'
      ? h('button', { type: 'button', id: 'experiment-stop', onclick: () => act('stop') }, 'Stop')
      : null,
    r.state === 'running' || r.state === 'stopped'
      ? h(
          'span',
          {},
          chosen,
          ' ',
          h(
            'button',
            {
              type: 'button',
              class: 'primary',
              id: 'experiment-rollout',
              onclick: () => act('rollout', { variant: chosen.value }),
            },
            'Roll out',
          ),
        )
      : null,
  );
  const levels = [...new Set(r.groups.flatMap((g) => g.funnel.map((f) => f.level)))].sort(
    (a, b) => a - b,
  );
  return h(
    'section',
    {},
    h('p', {}, h('a', { href: '#/experiments' }, '← All experiments')),
    h('h1', {}, r.name),
    h(
      'p',
      { class: 'hint' },
      `App ${r.appId} · ${r.state}${r.rolledOut ? ` (${r.rolledOut} rolled out)` : ''} · goal: ${metricLabel(r.metric)} · α = ${r.alpha}${r.newPlayersOnly ? ' · new players only' : ''} · started ${when(r.startedAt)}${r.stoppedAt ? ` · ended ${when(r.stoppedAt)}` : ''}`,
    ),
    actions,
    status,
    h(
      'p',
      { class: `callout verdict verdict-${r.verdict.call}`, id: 'experiment-verdict' },
      verdictText(r),
    ),
    table(
      [
        'Group',
        'Values',
        'Players',
        'Goal',
        '95 % interval',
        'Day-1 retention',
        'Day-7 retention',
        'Interstitials / player',
        'Rewarded / player',
        'Levels completed / player',
      ],
      r.groups.map((g) => [
        h('strong', {}, g.name),
        valuesText(r.variants.find((v) => v.name === g.name)?.values ?? {}),
        num(g.players),
        metricText(r.metric.kind, g.metric.value),
        g.metric.low === null
          ? '–'
          : `${metricText(r.metric.kind, g.metric.low)} – ${metricText(r.metric.kind, g.metric.high)}`,
        pct(g.retention.day1),
        pct(g.retention.day7),
        perPlayer(g.perPlayer.interstitials),
        perPlayer(g.perPlayer.rewardedVideos),
        perPlayer(g.perPlayer.levelsCompleted),
      ]),
      { class: 'data', id: 'experiment-groups' },
    ),
    h(
      'h2',
      {},
      `${metricLabel(r.metric)[0].toUpperCase()}${metricLabel(r.metric).slice(1)} by day`,
    ),
    h('div', { class: 'chart' }, dayChart(r)),
    h('h2', {}, 'Level funnel by group'),
    table(
      ['Level', ...r.groups.flatMap((g) => [`${g.name}: players`, `${g.name}: win rate`])],
      levels.map((l) => [
        String(l),
        ...r.groups.flatMap((g) => {
          const f = g.funnel.find((x) => x.level === l);
          return [f ? num(f.players) : '0', pct(f?.winRate ?? null)];
        }),
      ]),
      { class: 'data', id: 'experiment-funnel' },
      () => ({}),
      'No level played yet.',
    ),
  );
}
