import { type Change, type RemoteView, ApiError, get, post, put } from '../api';
import { h, when, table } from '../dom';

function show(v: string | null): string {
  return v === null ? '(file)' : v;
}

export async function remotePage(rerender: () => void): Promise<HTMLElement> {
  const [view, history] = await Promise.all([
    get<RemoteView>('remote-config'),
    get<Change[]>('remote-config/history?limit=50'),
  ]);
  const status = h('p', { class: 'status', role: 'status', id: 'remote-status' });
  const inputs = new Map<string, HTMLInputElement | HTMLSelectElement>();
  const errors = new Map<string, HTMLElement>();

  const rows = view.fields.map((f) => {
    const current = f.value ?? '';
    const input =
      f.type === 'bool'
        ? h(
            'select',
            { name: f.key, 'aria-label': f.key },
            ...['true', 'false'].map((v) => h('option', { value: v, selected: v === current }, v)),
          )
        : h('input', {
            name: f.key,
            'aria-label': f.key,
            type: 'text',
            inputmode: 'decimal',
            value: current,
          });
    inputs.set(f.key, input);
    const error = h('span', { class: 'error' });
    errors.set(f.key, error);
    const handBack =
      f.console !== null
        ? h(
            'button',
            {
              type: 'button',
              class: 'small',
              onclick: () => save({ [f.key]: null }),
              title: "Serve the file's value again",
            },
            'Use file',
          )
        : null;
    return [
      h('code', {}, f.key),
      f.type,
      f.file ?? '(default)',
      f.console ?? '',
      h('span', { class: 'cell' }, input, error),
      handBack,
    ];
  });

  // Someone saved first: what is in service now, next to the form the operator filled in.
  const current = h('div', { id: 'remote-current' });
  function refused(e: ApiError, what: string) {
    status.textContent = `${what}: ${e.message}`;
    status.className = 'status error';
    const now = e.body.current as RemoteView | undefined;
    if (e.status !== 409 || !now) return;
    current.replaceChildren(
      h('p', {}, `Current values (revision ${now.revision}):`),
      table(
        ['Field', 'Served', 'Console'],
        now.fields.map((f) => [h('code', {}, f.key), f.value ?? '', f.console ?? '']),
        { class: 'data', id: 'remote-current-table' },
      ),
      h('button', { type: 'button', onclick: () => rerender() }, 'Edit the current values'),
    );
  }

  async function save(edit: Record<string, unknown>) {
    for (const e of errors.values()) e.textContent = '';
    if (Object.keys(edit).length === 0) {
      status.textContent = 'Nothing changed.';
      return;
    }
    try {
      // The revision this form shows: a field changed since then is not overwritten unseen.
      await put('remote-config', { ...edit, revision: view.revision });
      rerender();
    } catch (err) {
      const e = err as ApiError;
      if (e.field && errors.has(e.field)) errors.get(e.field)!.textContent = e.message;
      refused(e, 'Refused');
    }
  }

  const form = h(
    'form',
    {
      id: 'remote-form',
      onsubmit: (ev: Event) => {
        ev.preventDefault();
        const edit: Record<string, string> = {};
        for (const f of view.fields) {
          const v = inputs.get(f.key)!.value.trim();
          if (v !== (f.value ?? '')) edit[f.key] = v;
        }
        void save(edit);
      },
    },
    table(['Field', 'Type', 'File', 'Console', 'Served', ''], rows, {
      class: 'data',
      id: 'remote-table',
    }),
    h('button', { type: 'submit', class: 'primary' }, 'Save changes'),
    status,
    current,
  );

  const rollBack = async (id: number) => {
    try {
      await post('remote-config/rollback', { id, revision: view.revision });
      rerender();
    } catch (err) {
      refused(err as ApiError, 'Roll back refused');
    }
  };

  return h(
    'section',
    {},
    h('h1', {}, 'Remote configuration'),
    h(
      'p',
      { class: 'hint' },
      "The game gets the file's values with the console's on top, at once. A console value wins until it is rolled back or handed back to the file.",
    ),
    form,
    h('h2', {}, 'History'),
    table(
      ['#', 'When', 'Who', 'Change', ''],
      history.map((c) => [
        String(c.id),
        when(c.at),
        c.who,
        h(
          'ul',
          { class: 'changes' },
          c.rollbackOf !== null ? h('li', {}, `roll back of #${c.rollbackOf}`) : null,
          ...c.changes.map((x) =>
            h('li', {}, h('code', {}, x.key), `: ${show(x.before)} → ${show(x.after)}`),
          ),
        ),
        h(
          'button',
          { type: 'button', class: 'small', onclick: () => rollBack(c.id), 'data-change': c.id },
          'Roll back',
        ),
      ]),
      { class: 'data', id: 'remote-history' },
    ),
  );
}
