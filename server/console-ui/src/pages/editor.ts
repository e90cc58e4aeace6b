import { ApiError, type LevelEntry, type LevelsView, get, put } from '../api';
import { h } from '../dom';
import { gamePreview } from '../game-preview';
import { placeWarning } from '../place-warning';
import { type LevelKinds, type LevelVerdict, type LevelView, rules } from '../rules';

type Json = Record<string, any>;

interface Draft {
  id: string;
  name: string;
  level: Json;
  /** Made here: its id is still the designer's to choose (a place's level keeps its id). */
  fresh: boolean;
}

const FLOOR_FLAGS: [string, string][] = [
  ['princess', 'Goal'],
  ['chest', 'Chest'],
  ['key', 'Key'],
  ['locked', 'Gate (opened by a key)'],
  ['levelBonusChest', 'Bonus chest'],
  ['levelBonusPrincess', 'Bonus goal'],
];

function numberInput(field: string, value: number, onValue: (v: number) => void): HTMLInputElement {
  const input = h('input', {
    type: 'number',
    step: 1,
    value: String(value),
    'data-field': field,
    'aria-label': field,
    class: 'num',
  });
  input.addEventListener('input', () => {
    if (input.value.trim() === '' || !Number.isFinite(Number(input.value))) return;
    onValue(Number(input.value));
  });
  return input;
}

function check(field: string, label: string, value: boolean, onValue: (v: boolean) => void) {
  const box = h('input', { type: 'checkbox', 'data-field': field, checked: value });
  box.addEventListener('change', () => onValue(box.checked));
  return h('label', { class: 'flag' }, box, ` ${label}`);
}

function choice(field: string, options: string[], value: string, onValue: (v: string) => void) {
  const select = h(
    'select',
    { 'data-field': field, 'aria-label': field },
    ...options.map((o) => h('option', { value: o, selected: o === value }, o)),
  );
  select.addEventListener('change', () => onValue(select.value));
  return select;
}

function button(text: string, onclick: () => void, attrs: Record<string, string> = {}) {
  return h('button', { type: 'button', class: 'small', onclick, ...attrs }, text);
}

/**
 * The level editor: a level of the set (or a shipped or generated one) as a form, checked and
 * solved by the level rules in this page at every change, and published as a new set version.
 */
export async function editorPage(which: string, rerender: () => void): Promise<HTMLElement> {
  const [view, kinds] = await Promise.all([get<LevelsView>('levels'), rules.kinds()]);
  const setLevels: LevelEntry[] = view.version?.levels ?? [];
  // The places as the game plays them; a place the set does not carry plays the shipped file.
  const places = (await rules.order(setLevels.map((l) => l.id))).map((p, i) => ({
    place: i + 1,
    id: p.id,
    entry: p.served >= 0 ? setLevels[p.served] : null,
  }));
  const place = places.find((p) => String(p.place) === which) ?? null;
  const opened = place?.entry?.level ?? (place ? await rules.shipped(place.id) : null);
  let draft: Draft | null =
    place && opened
      ? {
          id: place.id,
          name: place.entry?.name ?? place.id,
          level: structuredClone(opened),
          fresh: false,
        }
      : null;

  const previewBox = h('div', { id: 'editor-preview', class: 'preview' });
  const game = gamePreview();
  const verdictBox = h('div', { id: 'editor-verdict', class: 'verdict', 'aria-live': 'polite' });
  const publishStatus = h('div', { id: 'publish-status', class: 'status', role: 'status' });
  const form = h('div', { id: 'editor-form' });

  // Checks run one at a time; a change made during one is checked once it is done.
  let checking = false;
  let again = false;
  let lastVerdict: LevelVerdict | null = null;
  let lastView: LevelView | null = null;
  let edits = 0;
  const runCheck = async () => {
    if (!draft) return;
    if (checking) {
      again = true;
      return;
    }
    checking = true;
    verdictBox.setAttribute('aria-busy', 'true');
    try {
      let checked: number;
      do {
        again = false;
        checked = edits;
        [lastVerdict, lastView] = await Promise.all([
          rules.check(draft.level),
          rules.view(draft.level),
        ]);
      } while (again);
      showVerdict(lastVerdict);
      showView(lastView);
      // The game reads the level with its own loader, and says so in its frame if it cannot.
      game.show(draft.level);
      // Which edit the verdict shown answers, for whoever waits on it.
      verdictBox.dataset.checked = String(checked);
    } catch (err) {
      verdictBox.replaceChildren(h('p', { class: 'error' }, (err as Error).message));
    } finally {
      checking = false;
      verdictBox.removeAttribute('aria-busy');
    }
  };

  const showVerdict = (v: LevelVerdict) => {
    for (const el of form.querySelectorAll('.field-error')) el.classList.remove('field-error');
    const fields = [v.field, ...(v.errors ?? []).map((e) => e.split(':')[0])].filter(Boolean);
    for (const f of fields) {
      form.querySelector(`[data-field="${CSS.escape(f!)}"]`)?.classList.add('field-error');
    }
    const s = v.solution;
    const parts: (Node | null)[] = [
      h(
        'p',
        {
          id: 'verdict-state',
          class: `verdict-state ${v.publishable ? 'ok' : 'bad'}`,
          'data-winnable': String(s?.winnable ?? false),
        },
        !v.loaded
          ? 'The level does not load.'
          : (v.errors ?? []).length > 0
            ? 'The level has errors.'
            : s?.winnable
              ? 'The level can be won.'
              : 'The level cannot be won.',
      ),
      v.reason ? h('p', { class: 'error', id: 'verdict-reason' }, v.reason) : null,
      (v.errors ?? []).length
        ? h(
            'ul',
            { id: 'verdict-errors', class: 'errors' },
            ...v.errors!.map((e) => h('li', {}, e)),
          )
        : null,
      s?.winnable
        ? h(
            'dl',
            { class: 'facts' },
            h('dt', {}, 'Shortest win'),
            h('dd', { id: 'verdict-drops' }, `${s.count} drops: ${s.drops}`),
            h('dt', {}, 'Difficulty'),
            h('dd', { id: 'verdict-difficulty' }, `${v.difficulty?.score ?? '–'} of 10`),
            h('dt', {}, 'Traps'),
            h('dd', {}, String(v.difficulty?.traps ?? 0)),
          )
        : null,
      (v.notes ?? []).length
        ? h(
            'div',
            {},
            h('h3', {}, 'Design notes'),
            h('ul', { id: 'verdict-notes' }, ...v.notes!.map((n) => h('li', {}, n))),
          )
        : null,
    ];
    verdictBox.replaceChildren(...parts.filter((p): p is Node => p !== null));
  };

  // What the towers place, top floor first as on the screen, each floor's occupants in the order
  // the hero meets them; and each obstacle's kind beside its number in the form.
  const showView = (v: LevelView) => {
    for (const el of form.querySelectorAll<HTMLElement>('[data-kind-of]')) {
      const [t, f, o] = el.dataset.kindOf!.split(',').map(Number);
      const kind = v.towers?.[t]?.floors[f]?.obstacles[o];
      el.textContent = kind === undefined ? '' : (kind ?? 'places nothing');
    }
    if (!v.loaded || !v.towers) {
      previewBox.replaceChildren(h('p', { class: 'hint' }, 'Shown once the level loads.'));
      return;
    }
    const level = draft!.level;
    previewBox.replaceChildren(
      ...v.towers.map((t, ti) =>
        h(
          'div',
          { class: `preview-tower${t.player ? ' hero' : ''}`, 'data-tower': String(ti) },
          h('div', { class: 'preview-title' }, t.player ? 'Hero' : `Tower ${ti}`),
          ...t.floors
            .map((f, fi) => {
              const def = level.towers?.[ti]?.floorsList?.[fi] ?? {};
              return h(
                'div',
                { class: 'preview-floor', 'data-floor': `${ti}:${fi}` },
                ...f.meets.map((m) => h('span', { class: 'meet' }, `${m.kind} ${m.label}`.trim())),
                ...FLOOR_FLAGS.filter(([k]) => def[k]).map(([, label]) =>
                  h('span', { class: 'mark' }, label),
                ),
              );
            })
            .reverse(),
        ),
      ),
    );
  };

  const changed = () => {
    edits++;
    void runCheck();
  };
  const restructured = () => {
    drawForm();
    if (lastView) showView(lastView);
    changed();
  };

  const floorBox = (towerIndex: number, floors: Json[], fi: number) => {
    const floor = floors[fi];
    const at = `towers[${towerIndex}].floorsList[${fi}]`;
    // Lists are written only once they hold something: an untouched level stays as it was.
    const enemies: Json[] = floor.ListEnemy ?? [];
    const obstacles: Json[] = floor.ListObs ?? [];
    const keep = (k: string, list: Json[]) => {
      if (list.length > 0) floor[k] = list;
      else delete floor[k];
    };
    const set = (k: string) => (v: unknown) => {
      floor[k] = v;
      changed();
    };
    return h(
      'fieldset',
      { class: 'floor', 'data-floor': at },
      h(
        'legend',
        {},
        `Floor ${fi + 1}`,
        fi === 0 ? ' (bottom)' : '',
        button(
          '↓',
          () => {
            [floors[fi - 1], floors[fi]] = [floors[fi], floors[fi - 1]];
            restructured();
          },
          fi === 0 ? { disabled: '' } : { title: 'Move down' },
        ),
        button(
          '↑',
          () => {
            [floors[fi + 1], floors[fi]] = [floors[fi], floors[fi + 1]];
            restructured();
          },
          fi === floors.length - 1 ? { disabled: '' } : { title: 'Move up' },
        ),
        button('Remove floor', () => {
          floors.splice(fi, 1);
          restructured();
        }),
      ),
      h(
        'div',
        { class: 'occupants' },
        ...enemies.map((e, ei) =>
          h(
            'div',
            { class: 'occupant enemy' },
            choice(
              `${at}.ListEnemy[${ei}].enemiesPrefab`,
              kinds.enemies,
              e.enemiesPrefab ?? kinds.enemies[0],
              (v) => {
                e.enemiesPrefab = v;
                changed();
              },
            ),
            numberInput(`${at}.ListEnemy[${ei}].HP`, e.HP ?? 0, (v) => {
              e.HP = v;
              changed();
            }),
            button(
              '×',
              () => {
                enemies.splice(ei, 1);
                keep('ListEnemy', enemies);
                restructured();
              },
              { title: 'Remove' },
            ),
          ),
        ),
        ...obstacles.map((o, oi) =>
          h(
            'div',
            { class: 'occupant obstacle' },
            // Its kind is the rules' to say (the view fills it in).
            h('span', { class: 'kind', 'data-kind-of': `${towerIndex},${fi},${oi}` }),
            numberInput(`${at}.ListObs[${oi}].HP`, o.HP ?? 0, (v) => {
              o.HP = v;
              changed();
            }),
            check(`${at}.ListObs[${oi}].mutiply`, 'multiplies', !!o.mutiply, (v) => {
              o.mutiply = v;
              restructured();
            }),
            button(
              '×',
              () => {
                obstacles.splice(oi, 1);
                keep('ListObs', obstacles);
                restructured();
              },
              { title: 'Remove' },
            ),
          ),
        ),
        h(
          'div',
          { class: 'add' },
          button(`+ enemy`, () => {
            enemies.push({ HP: 1, enemiesPrefab: kinds.enemies[0] });
            keep('ListEnemy', enemies);
            restructured();
          }),
          button(
            `+ ${kinds.obstacles.weapon.toLowerCase()} / ${kinds.obstacles.trap.toLowerCase()}`,
            () => {
              obstacles.push({ HP: 1 });
              keep('ListObs', obstacles);
              restructured();
            },
          ),
        ),
      ),
      h(
        'div',
        { class: 'flags' },
        h(
          'label',
          {},
          'Order ',
          choice(
            `${at}.sortType`,
            kinds.sortTypes,
            floor.sortType ?? kinds.sortTypes[0],
            set('sortType'),
          ),
        ),
        ...FLOOR_FLAGS.map(([k, label]) => check(`${at}.${k}`, label, !!floor[k], set(k))),
      ),
    );
  };

  const drawForm = () => {
    if (!draft) {
      form.replaceChildren(
        h('p', { class: 'hint' }, 'Open a level of the set, or make one with the generator.'),
      );
      return;
    }
    const level = draft.level;
    const towers: Json[] = (level.towers ??= []);
    const boss: Json = level.boss ?? { HP: 0, bossPrefab: kinds.bosses[0] };
    const top = (k: string, label: string) =>
      h(
        'label',
        {},
        label,
        ' ',
        numberInput(k, level[k] ?? 0, (v) => {
          level[k] = v;
          changed();
        }),
      );
    const idInput = h('input', {
      type: 'text',
      value: draft.id,
      id: 'editor-id',
      'aria-label': 'Level id',
      disabled: !draft.fresh || undefined,
    });
    idInput.addEventListener('input', () => (draft!.id = idInput.value.trim()));
    const nameInput = h('input', {
      type: 'text',
      value: draft.name,
      id: 'editor-name',
      'aria-label': 'Level name',
    });
    nameInput.addEventListener('input', () => (draft!.name = nameInput.value.trim()));
    form.replaceChildren(
      h(
        'fieldset',
        { class: 'level-facts' },
        h('legend', {}, 'Level'),
        h('label', {}, 'Id ', idInput),
        h('label', {}, 'Name ', nameInput),
        top('playerHP', "Hero's number"),
        top('adsWeaponValue', 'Weapon after an ad'),
        top('weaponValueMin', 'Bonus weapon from'),
        top('weaponValueMax', 'to'),
        check('canDestroy', 'Towers fall when cleared', level.canDestroy !== false, (v) => {
          level.canDestroy = v;
          changed();
        }),
      ),
      h(
        'fieldset',
        { class: 'level-facts' },
        h('legend', {}, kinds.obstacles.boss),
        h(
          'label',
          {},
          'Kind ',
          choice('boss.bossPrefab', kinds.bosses, boss.bossPrefab ?? kinds.bosses[0], (v) => {
            boss.bossPrefab = v;
            level.boss = boss;
            changed();
          }),
        ),
        h(
          'label',
          {},
          'Number (0: none) ',
          numberInput('boss.HP', boss.HP ?? 0, (v) => {
            boss.HP = v;
            level.boss = boss;
            changed();
          }),
        ),
      ),
      h(
        'div',
        { class: 'towers' },
        ...towers.map((t, ti) => {
          const floors: Json[] = (t.floorsList ??= []);
          return h(
            'fieldset',
            { class: 'tower', 'data-tower': String(ti) },
            h(
              'legend',
              {},
              t.player ? "Hero's tower" : `Tower ${ti}`,
              t.player
                ? null
                : button('Remove tower', () => {
                    towers.splice(ti, 1);
                    restructured();
                  }),
            ),
            ...(t.player ? [] : floors.map((_, fi) => floorBox(ti, floors, fi)).reverse()),
            t.player
              ? h('p', { class: 'hint' }, `${floors.length} floor${floors.length === 1 ? '' : 's'}`)
              : button('+ floor', () => {
                  floors.push({});
                  restructured();
                }),
          );
        }),
        h(
          'div',
          {},
          button('+ tower', () => {
            towers.push({ floorsList: [{}] });
            restructured();
          }),
        ),
      ),
    );
  };

  // Opening a level and making one.
  const picker = h(
    'select',
    { id: 'editor-pick', 'aria-label': 'Level to open' },
    h('option', { value: '' }, 'Open a level…'),
    ...places.map((p) =>
      h(
        'option',
        { value: String(p.place), selected: p === place },
        `${p.place} · ${p.entry?.name ?? p.id}`,
      ),
    ),
  );
  picker.addEventListener('change', () => {
    if (picker.value) location.hash = `#/editor/${picker.value}`;
  });
  const difficulty = h(
    'select',
    { id: 'generate-difficulty', 'aria-label': 'Difficulty' },
    ...Array.from({ length: 10 }, (_, i) =>
      h('option', { value: String(i + 1), selected: i === 3 }, String(i + 1)),
    ),
  );
  const towersWanted = h(
    'select',
    { id: 'generate-towers', 'aria-label': 'Towers' },
    ...Array.from({ length: 4 }, (_, i) => h('option', { value: String(i + 1) }, String(i + 1))),
  );
  const withBoss = h('input', { type: 'checkbox', id: 'generate-boss' });
  const generateStatus = h('span', { class: 'hint', id: 'generate-status' });
  const generate = async () => {
    generateStatus.textContent = 'Generating…';
    const g = await rules.generate(
      Math.floor(Math.random() * 2 ** 31),
      Number(difficulty.value),
      Number(towersWanted.value),
      withBoss.checked,
    );
    if (!g) {
      generateStatus.textContent = 'No level of that shape could be won; try again.';
      return;
    }
    generateStatus.textContent = `Difficulty ${g.difficulty}.`;
    let n = 1;
    const taken = new Set(places.map((p) => p.id));
    while (taken.has(`New ${n}`)) n++;
    draft = { id: `New ${n}`, name: `New ${n}`, level: g.level, fresh: true };
    publishButton.disabled = false;
    restructured();
  };

  // Publishing: the set in service with this level put in, as a new version.
  const note = h('input', {
    type: 'text',
    id: 'publish-note',
    placeholder: 'What changed, for the history',
    maxlength: 500,
  });
  const publish = async (confirm = false) => {
    if (!draft) return;
    const entry = { id: draft.id, name: draft.name || draft.id, level: draft.level };
    const levels = setLevels.some((l) => l.id === entry.id)
      ? setLevels.map((l) => (l.id === entry.id ? entry : l))
      : [...setLevels, entry];
    publishStatus.className = 'status';
    publishStatus.textContent = 'Publishing…';
    try {
      const r = await put<{ published: { id: number } }>('levels', {
        appId: view.appId,
        revision: view.revision,
        note: note.value,
        levels,
        confirm,
      });
      publishStatus.textContent = `Published as set #${r.published.id}.`;
      publishStatus.className = 'status ok';
      setTimeout(rerender, 600);
    } catch (err) {
      publishStatus.className = 'status error';
      const warning = placeWarning(err, 'publish', 'Publish anyway', () => publish(true));
      if (warning) {
        publishStatus.replaceChildren(...warning);
      } else if (err instanceof ApiError && err.status === 409) {
        publishStatus.replaceChildren(h('p', {}, err.message), button('Reload the set', rerender));
      } else {
        publishStatus.textContent = (err as Error).message;
      }
    }
  };

  const publishButton = h(
    'button',
    {
      type: 'button',
      class: 'primary',
      id: 'publish',
      disabled: !draft || undefined,
      onclick: () => void publish(),
    },
    'Publish',
  );
  drawForm();
  if (draft) void runCheck();

  return h(
    'section',
    {},
    h('h1', {}, 'Level editor'),
    h(
      'div',
      { class: 'editor-bar' },
      picker,
      h('span', { class: 'sep' }, 'or generate one:'),
      h('label', {}, 'difficulty ', difficulty),
      h('label', {}, 'towers ', towersWanted),
      h('label', {}, withBoss, ' boss'),
      h('button', { type: 'button', id: 'generate', onclick: () => void generate() }, 'Generate'),
      generateStatus,
    ),
    h(
      'div',
      { class: 'editor' },
      form,
      game.element,
      h(
        'aside',
        { class: 'editor-side' },
        h('h2', {}, 'The rules say'),
        verdictBox,
        h('h2', {}, 'As the hero meets them'),
        previewBox,
        h('h2', {}, 'Publish'),
        h(
          'p',
          { class: 'hint' },
          view.version
            ? `A new version after set #${view.version.id}.`
            : 'The first set of this game.',
        ),
        note,
        publishButton,
        publishStatus,
      ),
    ),
  );
}
