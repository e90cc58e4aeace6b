import { get } from '../api';
import { h, table } from '../dom';

type Tree = { [key: string]: unknown };

/** Nested settings as one row per leaf: "rateLimits.write.burst" and its value. */
function leaves(tree: Tree, prefix = ''): [string, string][] {
  return Object.entries(tree).flatMap(([k, v]): [string, string][] =>
    v !== null && typeof v === 'object' && !Array.isArray(v)
      ? leaves(v as Tree, `${prefix}${k}.`)
      : [[`${prefix}${k}`, Array.isArray(v) ? v.join(', ') : String(v)]],
  );
}

export async function limitsPage(): Promise<HTMLElement> {
  const r = await get<Tree & { leaderboards: Tree[] }>('limits');
  const { leaderboards, ...rest } = r;
  return h(
    'section',
    {},
    h('h1', {}, 'Server limits'),
    h(
      'p',
      { class: 'hint' },
      'What the game server applies now, from its configuration file with the defaults filled in.',
    ),
    h('h2', {}, 'Leaderboards'),
    table(
      ['Board', 'Property', 'Order', 'Operator', 'Resets'],
      leaderboards.map((b) => [
        String(b.id),
        String(b.property),
        String(b.order),
        String(b.operator),
        String(b.reset),
      ]),
      { class: 'data' },
    ),
    h('h2', {}, 'Limits'),
    table(
      ['Setting', 'Value'],
      leaves(rest).map(([k, v]) => [h('code', {}, k), v]),
      { class: 'data', id: 'limits-table' },
    ),
  );
}
