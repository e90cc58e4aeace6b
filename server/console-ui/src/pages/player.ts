import { type Player, ApiError, get } from '../api';
import { h, num, when, table } from '../dom';

export async function playerPage(id: string): Promise<HTMLElement> {
  const input = h('input', {
    type: 'text',
    name: 'id',
    value: id,
    placeholder: 'player id',
    'aria-label': 'player id',
  });
  const form = h(
    'form',
    {
      class: 'inline',
      onsubmit: (ev: Event) => {
        ev.preventDefault();
        location.hash = `#/player/${encodeURIComponent(input.value.trim())}`;
      },
    },
    input,
    h('button', { type: 'submit' }, 'Find'),
  );
  const page = h('section', {}, h('h1', {}, 'Player'), form);
  if (!id) return page;
  let p: Player;
  try {
    p = await get<Player>(`players/${encodeURIComponent(id)}`);
  } catch (err) {
    if (err instanceof ApiError && err.status === 404) {
      page.append(h('p', { class: 'error' }, `No player "${id}".`));
      return page;
    }
    throw err;
  }
  page.append(
    h(
      'dl',
      { class: 'facts', id: 'player-facts' },
      h('dt', {}, 'Player'),
      h('dd', {}, p.userId),
      h('dt', {}, 'App'),
      h('dd', {}, String(p.appId)),
      h('dt', {}, 'First seen'),
      h('dd', {}, when(p.createdAt)),
      h('dt', {}, 'Last seen'),
      h('dd', {}, when(p.lastSeen)),
    ),
    h('h2', {}, 'Properties'),
    table(
      ['Key', 'Value', 'Seen by'],
      p.properties.map((x) => [
        x.key,
        x.value,
        h(
          'span',
          { class: x.public ? 'badge public' : 'badge private' },
          x.public ? 'everyone' : 'the player only',
        ),
      ]),
      { class: 'data', id: 'player-properties' },
      () => ({}),
      'No properties.',
    ),
    h('h2', {}, 'Ranks'),
    table(
      ['Board', 'Season', 'Rank', 'Of'],
      p.ranks.map((r) => [String(r.id), r.season, r.rank ? String(r.rank) : '–', num(r.total)]),
      { class: 'data' },
    ),
    h('h2', {}, 'Experiments'),
    table(
      ['Experiment', 'Group'],
      Object.entries(p.experiments).map(([name, group]) => [name, group]),
      { class: 'data', id: 'player-experiments' },
      () => ({}),
      'In no experiment.',
    ),
    h('h2', {}, 'Sessions'),
    table(
      ['Started', 'Last report', 'Length', 'Launch'],
      p.sessions.map((s) => [
        when(s.startedAt),
        when(s.updatedAt),
        `${Math.round(s.sessionTime)} s`,
        String(s.launchCount),
      ]),
      { class: 'data', id: 'player-sessions' },
      () => ({}),
      'No game sessions reported.',
    ),
  );
  return page;
}
