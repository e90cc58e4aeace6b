import './style.css';
import { ApiError, type Session, login, logout, resume, whenLoggedOut } from './api';
import { dropCharts } from './charts';
import { h } from './dom';
import { adsPage } from './pages/ads';
import { experimentsPage } from './pages/experiments';
import { editorPage } from './pages/editor';
import { funnelPage } from './pages/funnel';
import { levelsPage } from './pages/levels';
import { limitsPage } from './pages/limits';
import { leaderboardsPage } from './pages/leaderboards';
import { overviewPage } from './pages/overview';
import { playerPage } from './pages/player';
import { remotePage } from './pages/remote';

export interface Range {
  from: string;
  to: string;
}

const app = document.getElementById('app')!;

function isoDay(t: number): string {
  return new Date(t).toISOString().slice(0, 10);
}

const range: Range = { from: '', to: '' };

/** The last 30 days up to the server's today, until the user picks a range. */
function startRange(s: Session): void {
  if (range.to) return;
  const today = Date.parse(`${s.today}T00:00:00Z`);
  range.to = s.today;
  range.from = isoDay(today - 29 * 86400000);
}

const PAGES = [
  { path: 'overview', title: 'Overview' },
  { path: 'funnel', title: 'Level funnel' },
  { path: 'levels', title: 'Levels' },
  { path: 'editor', title: 'Level editor' },
  { path: 'ads', title: 'Ads' },
  { path: 'leaderboards', title: 'Leaderboards' },
  { path: 'player', title: 'Player' },
  { path: 'remote', title: 'Remote configuration' },
  { path: 'experiments', title: 'Experiments' },
  { path: 'limits', title: 'Server limits' },
];

let user = '';

function loginView(message = ''): void {
  dropCharts();
  const token = h('input', {
    type: 'password',
    name: 'token',
    autocomplete: 'current-password',
    required: true,
    id: 'login-token',
  });
  const name = h('input', {
    type: 'text',
    name: 'user',
    autocomplete: 'username',
    id: 'login-user',
  });
  const error = h('p', { class: 'error', role: 'alert', id: 'login-error' }, message);
  app.replaceChildren(
    h(
      'main',
      { class: 'login' },
      h(
        'form',
        {
          onsubmit: async (ev: Event) => {
            ev.preventDefault();
            try {
              const s = await login(token.value, name.value.trim());
              user = s.user;
              startRange(s);
              void route();
            } catch (err) {
              error.textContent =
                err instanceof ApiError && err.status === 401
                  ? 'Wrong token.'
                  : (err as Error).message;
            }
          },
        },
        h('h1', {}, 'Tower Hero studio console'),
        h('label', {}, 'Console token', token),
        h('label', {}, 'Your name (for the change history)', name),
        h('button', { type: 'submit', class: 'primary' }, 'Log in'),
        error,
      ),
    ),
  );
  token.focus();
}

function rangeBar(): HTMLElement {
  const from = h('input', {
    type: 'date',
    value: range.from,
    id: 'range-from',
    'aria-label': 'from',
  });
  const to = h('input', { type: 'date', value: range.to, id: 'range-to', 'aria-label': 'to' });
  return h(
    'form',
    {
      class: 'range',
      onsubmit: (ev: Event) => {
        ev.preventDefault();
        range.from = from.value;
        range.to = to.value;
        route();
      },
    },
    h('label', {}, 'From ', from),
    h('label', {}, 'to ', to),
    h('button', { type: 'submit' }, 'Apply'),
  );
}

async function route(): Promise<void> {
  const [path, query = ''] = location.hash.replace(/^#\/?/, '').split('?');
  const [page, ...rest] = path.split('/');
  const current = PAGES.find((p) => p.path === page) ?? PAGES[0];
  const content = h(
    'div',
    { class: 'content', 'aria-busy': 'true' },
    h('p', { class: 'hint' }, 'Loading…'),
  );
  const dated = ['overview', 'funnel', 'levels', 'ads'].includes(current.path);
  dropCharts();
  app.replaceChildren(
    h(
      'div',
      { class: 'shell' },
      h(
        'nav',
        {},
        h('div', { class: 'brand' }, 'Tower Hero', h('small', {}, 'studio console')),
        h(
          'ul',
          {},
          ...PAGES.map((p) =>
            h(
              'li',
              {},
              h('a', { href: `#/${p.path}`, class: p === current ? 'active' : undefined }, p.title),
            ),
          ),
        ),
        h(
          'div',
          { class: 'who' },
          user,
          h(
            'button',
            {
              type: 'button',
              class: 'small',
              id: 'logout',
              onclick: async () => {
                await logout();
                loginView();
              },
            },
            'Log out',
          ),
        ),
      ),
      h('main', {}, dated ? rangeBar() : null, content),
    ),
  );
  document.title = `${current.title} · Tower Hero studio console`;
  try {
    const params = new URLSearchParams(query);
    const el =
      current.path === 'overview'
        ? await overviewPage(range)
        : current.path === 'funnel'
          ? await funnelPage(range)
          : current.path === 'levels'
            ? await levelsPage(range, route)
            : current.path === 'editor'
              ? await editorPage(rest.join('/'), route)
              : current.path === 'ads'
                ? await adsPage(range)
                : current.path === 'leaderboards'
                  ? await leaderboardsPage(params)
                  : current.path === 'player'
                    ? await playerPage(decodeURIComponent(rest.join('/')))
                    : current.path === 'limits'
                      ? await limitsPage()
                      : current.path === 'experiments'
                        ? await experimentsPage(rest.join('/'), go)
                        : await remotePage(route);
    content.replaceChildren(el);
  } catch (err) {
    if (err instanceof ApiError && err.status === 401) return;
    content.replaceChildren(h('p', { class: 'error' }, (err as Error).message));
  } finally {
    content.removeAttribute('aria-busy');
  }
}

/** Shows a page, drawn afresh when it is the one already shown. */
function go(path: string): void {
  if (location.hash === `#/${path}`) void route();
  else location.hash = `#/${path}`;
}

whenLoggedOut(() => loginView('Your login has ended; log in again.'));
window.addEventListener('hashchange', () => {
  if (user) void route();
});
void resume().then((s) => {
  if (s === null) return loginView();
  user = s.user;
  startRange(s);
  void route();
});
