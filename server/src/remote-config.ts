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

function convert(key: string, raw: string | number | boolean): string {
  const kind = FIELDS[key];
  if (kind === undefined) throw new Error(`unknown key "${key}"`);
  const text = String(raw).trim();
  const ok =
    kind === 'int'
      ? /^-?\d{1,10}$/.test(text) && Math.abs(Number(text)) <= 2147483647
      : kind === 'bool'
        ? /^(true|false)$/i.test(text)
        : /^-?\d+(\.\d+)?([eE][-+]?\d+)?$/.test(text) && Number.isFinite(Number(text));
  if (!ok) throw new Error(`"${key}" must be ${kind === 'int' ? 'an integer' : `a ${kind}`}`);
  return kind === 'bool' ? text.toLowerCase() : text;
}

export function parseRemoteConfig(text: string): Record<string, string> {
  const parsed = fileSchema.parse(JSON.parse(text));
  const out: Record<string, string> = {};
  for (const [k, v] of Object.entries(parsed)) out[k] = convert(k, v);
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
