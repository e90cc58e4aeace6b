// A level set refused because it changes a place players stand past (409 with a warning): what
// it concerns, and a button that sends it again confirmed. Publishing, rolling back and rolling
// out an experiment's set all answer it the same way.
import { ApiError, type PlaceWarning } from './api';
import { h } from './dom';

/** The warning's view, or null when `err` is not such a refusal. */
export function placeWarning(
  err: unknown,
  id: string,
  label: string,
  again: () => void,
): HTMLElement[] | null {
  if (!(err instanceof ApiError) || err.status !== 409 || !err.body.warning) return null;
  const w = err.body.warning as PlaceWarning;
  return [
    h('p', { id: `${id}-warning` }, err.message.replace(/; send .*$/, '.')),
    h(
      'p',
      {},
      `${w.players} player${w.players === 1 ? '' : 's'} stand past place ${w.place}: their progress will name other content.`,
    ),
    h('button', { type: 'button', class: 'primary', id: `${id}-confirm`, onclick: again }, label),
  ];
}
