import { checkRemoteValue, remoteFieldTypes } from '../remote-config';

export type FieldType = 'int' | 'bool' | 'float';

/** Each field's type, as the game reads it. */
export const REMOTE_FIELDS: { key: string; type: FieldType }[] = remoteFieldTypes();

export class FieldError extends Error {
  constructor(
    readonly field: string,
    message: string,
  ) {
    super(message);
  }
}

/** One value through the file's own check, as the text the game will get. */
function checked(key: string, value: unknown): string {
  if (!REMOTE_FIELDS.some((f) => f.key === key)) {
    throw new FieldError(key, `unknown field "${key.slice(0, 60)}"`);
  }
  if (!['string', 'number', 'boolean'].includes(typeof value)) {
    throw new FieldError(key, `"${key}" must be a number, a bool or a text`);
  }
  if (typeof value === 'string' && value.length > 64) {
    throw new FieldError(key, `"${key}" is too long`);
  }
  try {
    return checkRemoteValue(key, value as string | number | boolean);
  } catch (err) {
    throw new FieldError(key, (err as Error).message);
  }
}

/**
 * An edit as the console takes it: field name to value (number, bool or text), or null to hand the
 * field back to the file. Each value goes through the file's check, one by one, so a refusal names
 * its field. The answer holds the texts to store.
 */
export function checkEdit(edit: Record<string, unknown>): Record<string, string | null> {
  const out: Record<string, string | null> = {};
  for (const [key, value] of Object.entries(edit))
    out[key] = value === null ? null : checked(key, value);
  return out;
}

/** Console values kept from before (a history row of an older release), checked as an edit is. */
export function checkStored(values: Record<string, string>): void {
  for (const [key, value] of Object.entries(values)) checked(key, value);
}

/**
 * The stored values the game can read. A value an older release let in is left out of service
 * (the file's value, or the game's default, applies), so one bad field never costs the game its
 * whole record; `refused` names what was left out.
 */
export function servable(values: Record<string, string>): {
  values: Record<string, string>;
  refused: string[];
} {
  const out: Record<string, string> = {};
  const refused: string[] = [];
  for (const [key, value] of Object.entries(values)) {
    try {
      out[key] = checked(key, value);
    } catch {
      refused.push(key);
    }
  }
  return { values: out, refused };
}

export function applyEdit(
  current: Record<string, string>,
  edit: Record<string, string | null>,
): Record<string, string> {
  const next = { ...current };
  for (const [key, value] of Object.entries(edit)) {
    if (value === null) delete next[key];
    else next[key] = value;
  }
  return next;
}
