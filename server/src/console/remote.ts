import { REMOTE_CONFIG_DEFAULTS, parseRemoteConfig } from '../remote-config';

export type FieldType = 'int' | 'bool' | 'float';

function accepts(key: string, value: string): boolean {
  try {
    parseRemoteConfig(JSON.stringify({ [key]: value }));
    return true;
  } catch {
    return false;
  }
}

/** Each field's type, learnt from the file's own check so that the two can never disagree. */
export const REMOTE_FIELDS: { key: string; type: FieldType }[] = Object.keys(
  REMOTE_CONFIG_DEFAULTS,
).map((key) => ({
  key,
  type: accepts(key, '1.5') ? 'float' : accepts(key, 'true') ? 'bool' : 'int',
}));

export class FieldError extends Error {
  constructor(
    readonly field: string,
    message: string,
  ) {
    super(message);
  }
}

/**
 * An edit as the console takes it: field name to value (number, bool or text), or null to hand the
 * field back to the file. Each value goes through the same check as the file's, one by one, so a
 * refusal names its field.
 */
export function applyEdit(current: Record<string, string>, edit: unknown): Record<string, string> {
  if (edit === null || typeof edit !== 'object' || Array.isArray(edit)) {
    throw new FieldError('', 'the body must be an object of field names to values');
  }
  const next = { ...current };
  for (const [key, value] of Object.entries(edit as Record<string, unknown>)) {
    if (!REMOTE_FIELDS.some((f) => f.key === key)) {
      throw new FieldError(key, `unknown field "${key.slice(0, 60)}"`);
    }
    if (value === null) {
      delete next[key];
      continue;
    }
    if (!['string', 'number', 'boolean'].includes(typeof value)) {
      throw new FieldError(key, `"${key}" must be a number, a bool or a text`);
    }
    if (typeof value === 'string' && value.length > 64) {
      throw new FieldError(key, `"${key}" is too long`);
    }
    try {
      Object.assign(next, parseRemoteConfig(JSON.stringify({ [key]: value })));
    } catch (err) {
      throw new FieldError(key, (err as Error).message);
    }
  }
  return next;
}
