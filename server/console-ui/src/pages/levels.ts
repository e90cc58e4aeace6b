import {
  ApiError,
  type LevelFunnel,
  type LevelSetVersion,
  type LevelsView,
  get,
  post,
} from '../api';
import { COLORS, chart } from '../charts';
import { setDiff } from '../diff';
import { h, num, pct, table, when } from '../dom';
import { placeWarning } from '../place-warning';
import { rules } from '../rules';
import type { Range } from '../main';

const CHANGE = {
  added: 'added',
  removed: 'removed',
  changed: 'changed',
  renamed: 'renamed',
  replaced: 'now from the set, not the shipped file',
  restored: 'back to the shipped file',
};

const fixed = (v: number | null, digits = 2) => (v === null ? '–' : v.toFixed(digits));

/** The published set's levels with their funnel, the rules' view of each, and the set's history. */
export async function levelsPage(range: Range, rerender: () => void): Promise<HTMLElement> {
  const [view, funnel, history] = await Promise.all([
    get<LevelsView>('levels'),
    get<LevelFunnel>(`levels/funnel?from=${range.from}&to=${range.to}`),
    get<LevelSetVersion[]>('levels/history?limit=50'),
  ]);
  const places = funnel.places;
  const status = h('p', { class: 'status', role: 'status', id: 'levels-status' });

  const rows: (Node | string)[][] = [];
  const marks: Record<string, string>[] = [];
  for (const p of places) {
    rows.push([
      String(p.place),
      h(
        'span',
        { class: 'cell' },
        h('strong', {}, p.name),
        p.name !== p.id ? h('code', {}, p.id) : '',
        h(
          'span',
          { class: `badge ${p.served ? 'public' : 'private'}` },
          p.served ? 'set' : 'shipped',
        ),
      ),
      num(p.players),
      num(p.starts),
      pct(p.winRate),
      fixed(p.attemptsPerWin),
      pct(p.stopShare),
      p.difficulty === null ? '–' : String(p.difficulty),
      p.winnable === false ? h('span', { class: 'error' }, 'not won') : String(p.shortest ?? '–'),
      h('a', { href: `#/editor/${p.place}`, class: 'small' }, 'Edit'),
    ]);
    marks.push({ 'data-place': String(p.place) });
    for (const v of p.versions) {
      const label = v.version === 0 ? 'shipped levels' : `set #${v.version}`;
      rows.push([
        '',
        h(
          'span',
          { class: 'cell hint' },
          `↳ ${label}`,
          v.content !== v.version
            ? ` (same level as ${v.content === 0 ? 'shipped' : `#${v.content}`})`
            : '',
        ),
        num(v.players),
        num(v.starts),
        pct(v.winRate),
        fixed(v.attemptsPerWin),
        pct(v.stopShare),
        '',
        '',
        '',
      ]);
      marks.push({
        class: 'version',
        'data-place': String(p.place),
        'data-version': String(v.version),
      });
    }
  }

  const points = places
    .filter((p) => p.difficulty !== null && p.winRate !== null)
    .map((p) => ({ x: p.difficulty!, y: p.winRate! * 100, place: p.place }));

  // The shipped files of the ids the history names, to compare a level the set took over with.
  const ids = new Set(history.flatMap((v) => v.levels.map((l) => l.id)));
  const shipped = new Map<string, unknown>();
  await Promise.all(
    [...ids].map(async (id) => {
      const file = await rules.shipped(id).catch(() => null);
      if (file) shipped.set(id, file);
    }),
  );
  const rollback = async (id: number, confirm = false): Promise<void> => {
    status.className = 'status';
    status.textContent = `Rolling back to #${id}…`;
    try {
      await post('levels/rollback', { id, revision: view.revision, confirm });
      rerender();
    } catch (err) {
      status.className = 'status error';
      const warning = placeWarning(err, 'rollback', 'Roll back anyway', () => rollback(id, true));
      if (warning) {
        status.replaceChildren(...warning);
      } else {
        status.textContent =
          err instanceof ApiError && err.status === 409
            ? `${err.message}. Reload the page to see the current set.`
            : (err as Error).message;
      }
    }
  };

  const versionRows = history.map((v, i) => {
    const before = history[i + 1]?.levels ?? [];
    const diff = setDiff(before, v.levels, shipped);
    return [
      `#${v.id}`,
      when(v.at),
      v.who,
      v.rollbackOf !== null ? `roll back to #${v.rollbackOf}` : v.note,
      diff.length === 0
        ? h('span', { class: 'hint' }, 'no level changed')
        : h(
            'ul',
            { class: 'changes' },
            ...diff.map((d) =>
              h(
                'li',
                {},
                h('strong', {}, d.id),
                ` ${CHANGE[d.change]}`,
                d.paths.length ? h('span', { class: 'hint' }, `: ${d.paths.join(', ')}`) : '',
              ),
            ),
          ),
      i === 0
        ? h('span', { class: 'hint' }, 'in service')
        : h(
            'button',
            {
              type: 'button',
              class: 'small',
              onclick: () => rollback(v.id),
            },
            'Roll back',
          ),
    ];
  });

  return h(
    'section',
    {},
    h('h1', {}, 'Levels'),
    h(
      'p',
      { class: 'callout', id: 'levels-version' },
      view.version
        ? `Set #${view.version.id}, published ${when(view.version.at)} by ${view.version.who}${view.version.note ? `: “${view.version.note}”` : ''}.`
        : 'No level set is published: players play the shipped levels.',
      ' ',
      h('a', { href: '#/editor' }, 'Open the editor'),
    ),
    chart(
      {
        type: 'scatter',
        data: {
          datasets: [
            {
              label: 'Levels (win rate against difficulty)',
              data: points,
              backgroundColor: COLORS.blue,
              pointRadius: 5,
            },
          ],
        },
        options: {
          plugins: {
            tooltip: {
              callbacks: {
                label: (c: any) =>
                  `level ${c.raw.place}: difficulty ${c.raw.x}, win rate ${c.raw.y.toFixed(1)} %`,
              },
            },
          },
          scales: {
            x: {
              type: 'linear',
              min: 0,
              max: 10,
              title: { display: true, text: 'Difficulty (rules)' },
            },
            y: { min: 0, max: 100, title: { display: true, text: 'Win rate %' } },
          },
        },
      } as never,
      'Win rate against difficulty, one point per level',
      300,
    ),
    table(
      [
        'Place',
        'Level',
        'Players',
        'Starts',
        'Win rate',
        'Attempts per win',
        'Stop here',
        'Difficulty',
        'Shortest',
        '',
      ],
      rows,
      { class: 'data', id: 'levels-table' },
      (i) => marks[i],
      'No levels.',
    ),
    h(
      'p',
      { class: 'hint' },
      'Players: distinct players who started the level in the range. Stop here: of them, the share who never started the next level. ',
      'Difficulty (1 to 10) and Shortest (the fewest drops that win) come from the level rules. ',
      'Rows under a level split its plays by the set version the game played.',
    ),
    h('h2', {}, 'History'),
    status,
    table(
      ['Version', 'When', 'Who', 'Note', 'Levels changed', ''],
      versionRows,
      {
        class: 'data',
        id: 'levels-history',
      },
      () => ({}),
      'Nothing published yet.',
    ),
  );
}
