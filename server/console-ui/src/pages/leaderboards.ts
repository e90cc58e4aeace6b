import { type Around, type Board, type Entry, ApiError, get } from '../api';
import { h, num, table } from '../dom';

function entries(list: Entry[], mark?: string) {
  return table(
    ['Rank', 'Player', 'Name', 'Score'],
    list.map((e) => [
      String(e.rank),
      h('a', { href: `#/player/${encodeURIComponent(e.userId)}` }, e.userId),
      e.name ?? '',
      num(e.score),
    ]),
    { class: 'data' },
    (i) => (list[i].userId === mark ? { class: 'mark' } : {}),
    'Nobody on this board yet.',
  );
}

export async function leaderboardsPage(params: URLSearchParams): Promise<HTMLElement> {
  const app = params.get('app') ?? '';
  const top = params.get('top') ?? '10';
  const r = await get<{ app: number; apps: number[]; boards: Board[] }>(
    `leaderboards?top=${encodeURIComponent(top)}${app ? `&app=${encodeURIComponent(app)}` : ''}`,
  );
  const boards = r.boards.map((b) => {
    const result = h('div', { class: 'around' });
    const input = h('input', { type: 'text', placeholder: 'player id', 'aria-label': 'player id' });
    const find = async (ev: Event) => {
      ev.preventDefault();
      result.replaceChildren();
      try {
        const a = await get<Around>(
          `leaderboards/${b.id}/players/${encodeURIComponent(input.value.trim())}?around=3`,
        );
        result.append(
          h('p', {}, a.rank > 0 ? `Rank ${a.rank} of ${num(a.total)}` : 'Not on this board.'),
          a.rank > 0 ? entries(a.entries, a.userId) : '',
        );
      } catch (err) {
        result.append(h('p', { class: 'error' }, (err as ApiError).message));
      }
    };
    return h(
      'div',
      { class: 'board', id: `board-${b.id}` },
      h('h2', {}, `Board ${b.id}: ${b.property}`),
      h(
        'p',
        { class: 'hint' },
        `${b.order === 'desc' ? 'Higher' : 'Lower'} is better, ${b.operator}; resets ${b.reset}; season ${b.season}; ${num(b.total)} players.`,
      ),
      entries(b.top),
      h(
        'form',
        { class: 'inline', onsubmit: find },
        input,
        h('button', { type: 'submit' }, 'Rank and neighbours'),
      ),
      result,
    );
  });
  return h(
    'section',
    {},
    h('h1', {}, 'Leaderboards'),
    h(
      'form',
      {
        class: 'inline',
        onsubmit: (ev: Event) => {
          ev.preventDefault();
          const f = new FormData(ev.target as HTMLFormElement);
          location.hash = `#/leaderboards?app=${f.get('app')}&top=${f.get('top')}`;
        },
      },
      h(
        'label',
        {},
        'App ',
        h(
          'select',
          { name: 'app' },
          ...(r.apps.length ? r.apps : [r.app]).map((a) =>
            h('option', { value: a, selected: a === r.app }, String(a)),
          ),
        ),
      ),
      h(
        'label',
        {},
        'Top ',
        h('input', { name: 'top', type: 'number', min: 1, max: 100, value: top }),
      ),
      h('button', { type: 'submit' }, 'Show'),
    ),
    h('div', { class: 'boards' }, ...boards),
  );
}
