import fs from 'node:fs';
import { z } from 'zod';
import type { Logger } from './log';

/**
 * The keys are the field names of the client's remote tuning record. The client turns every value
 * back into its field's type and, when one does not convert, keeps its whole previous record; so a
 * value is checked here against that type before it is ever served.
 */
const FIELDS: Record<string, 'int' | 'bool' | 'float'> = {
  appVersion: 'int',
  enableCheatInter: 'bool',
  timeStartToShowInterstitial: 'float',
  timeBetweenShowInterstitial: 'float',
  timeStartToShowBanner: 'float',
  timeStartToShowAppOpen: 'float',
};

export const REMOTE_CONFIG_DEFAULTS: Record<string, string> = {
  appVersion: '0',
  enableCheatInter: 'false',
  timeStartToShowInterstitial: '60',
  timeBetweenShowInterstitial: '30',
  timeStartToShowBanner: '60',
  timeStartToShowAppOpen: '60',
};

const fileSchema = z.record(z.string(), z.union([z.string(), z.number(), z.boolean()]));

// The game's reader, rule for rule (TovrenSdk/TextValues): it trims these six blanks and no
// others, takes one leading '+' off, then reads the rest as C++ from_chars does: a whole number
// in int32, or a decimal that rounds to a finite float32. A text that is not zero but rounds to
// zero (1e-50) is out of range for it, as is one that rounds past the largest float (3.5e38);
// subnormals (1e-40) read. The game's own test reads the same table of values.
const BLANKS = /^[ \t\r\n\v\f]+|[ \t\r\n\v\f]+$/g;
const INT_TEXT = /^-?\d+$/;
const FLOAT_TEXT = /^-?(\d*)(?:\.(\d*))?(?:[eE]([-+]?\d+))?$/;
/** Float32 rounds to infinity from 2^128 - 2^103 up, and to zero from 2^-150 down (ties to even). */
const FLOAT_OVERFLOW = 2n ** 128n - 2n ** 103n;

function readsAsFloat(text: string): boolean {
  const m = FLOAT_TEXT.exec(text);
  const [int, frac] = [m?.[1] ?? '', m?.[2] ?? ''];
  if (!m || (int === '' && frac === '')) return false;
  const digits = (int + frac).replace(/^0+/, '');
  if (digits === '') return true;
  // Decided on the exact decimal, never on a double that rounded it first.
  const exp = Number(m[3] ?? 0) - frac.length;
  const magnitude = digits.length - 1 + exp;
  if (magnitude >= 39) return false;
  if (magnitude < -46) return false;
  const mant = BigInt(digits);
  const [over, under] =
    exp >= 0
      ? [mant * 10n ** BigInt(exp) >= FLOAT_OVERFLOW, false]
      : [mant >= FLOAT_OVERFLOW * 10n ** BigInt(-exp), mant * 2n ** 150n <= 10n ** BigInt(-exp)];
  return !over && !under;
}

function reads(kind: 'int' | 'bool' | 'float', text: string): boolean {
  if (kind === 'bool') return /^(true|false)$/i.test(text);
  const t = text.startsWith('+') ? text.slice(1) : text;
  if (kind === 'float') return readsAsFloat(t);
  return INT_TEXT.test(t) && Number(t) >= -2147483648 && Number(t) <= 2147483647;
}

/**
 * The one check of a remote value, wherever it comes from (the file, a console edit, a roll
 * back): the text the game gets, or an error naming the field. Values are served trimmed.
 */
export function checkRemoteValue(key: string, raw: string | number | boolean): string {
  const kind = Object.hasOwn(FIELDS, key) ? FIELDS[key] : undefined;
  if (kind === undefined) throw new Error(`unknown key "${key.slice(0, 60)}"`);
  const text = String(raw).replace(BLANKS, '');
  if (!reads(kind, text)) {
    const what = {
      int: 'an integer (32-bit)',
      bool: 'a bool (true or false)',
      float: 'a float (32-bit, finite)',
    };
    throw new Error(`"${key}" must be ${what[kind]}`);
  }
  return kind === 'bool' ? text.toLowerCase() : text;
}

/** Each field's type, as the game reads it. */
export function remoteFieldTypes(): { key: string; type: 'int' | 'bool' | 'float' }[] {
  return Object.entries(FIELDS).map(([key, type]) => ({ key, type }));
}

export function parseRemoteConfig(text: string): Record<string, string> {
  const parsed = fileSchema.parse(JSON.parse(text));
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(parsed)) out[k] = checkRemoteValue(k, v);
  return out;
}

/**
 * Serves the file's current content. The file is checked on each request (one stat) and re-read
 * when it changed, so an edit takes effect without a restart; an edit that does not parse is
 * logged and the last good content stays in service.
 */
export class RemoteConfigSource {
  private values: Record<string, string> = { ...REMOTE_CONFIG_DEFAULTS };
  private stamp = '';

  constructor(
    private readonly file: string,
    private readonly log: Logger,
  ) {
    this.refresh();
  }

  current(): Record<string, string> {
    this.refresh();
    return this.values;
  }

  private refresh(): void {
    let stamp: string;
    try {
      const st = fs.statSync(this.file);
      stamp = `${st.mtimeMs}:${st.size}:${st.ino}`;
    } catch {
      stamp = 'missing';
    }
    if (stamp === this.stamp) return;
    this.stamp = stamp;
    if (stamp === 'missing') {
      this.log.warn(`remote config ${this.file} not found; serving the built-in defaults`);
      this.values = { ...REMOTE_CONFIG_DEFAULTS };
      return;
    }
    try {
      this.values = parseRemoteConfig(fs.readFileSync(this.file, 'utf8'));
      this.log.info(`remote config loaded from ${this.file}`);
    } catch (err) {
      this.log.error(
        `remote config ${this.file} rejected, keeping the previous values: ${msg(err)}`,
      );
    }
  }
}

function msg(err: unknown): string {
  if (err instanceof z.ZodError) return err.issues.map((i) => i.message).join('; ');
  return (err as Error).message;
}
