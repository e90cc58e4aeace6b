import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import type http from 'node:http';
import type { Logger } from '../log';
import { TokenBucket } from '../ratelimit';
import type { ConsoleStore, Login } from './store';

export const COOKIE = 'th_console';
const LOGIN_TTL_MS = 12 * 3600000;
const TOKEN_FILE = 'console-token';

/**
 * The console's password: the CONSOLE_TOKEN setting, or else one made at first start and kept in
 * the data folder, readable by the owner only. Only the file's place is ever logged.
 */
export function consoleToken(
  setting: string | undefined,
  dataDir: string,
  log: Logger,
  attempts = 3,
): string {
  if (setting) {
    if (setting.length < 16)
      log.warn('console: CONSOLE_TOKEN is short; 16 characters or more keep guessing out');
    return setting;
  }
  const file = path.join(dataDir, TOKEN_FILE);
  let stored = '';
  let present = true;
  try {
    stored = fs.readFileSync(file, 'utf8').trim();
  } catch (err) {
    if ((err as NodeJS.ErrnoException).code !== 'ENOENT') throw err;
    present = false;
  }
  if (stored) {
    if ((fs.statSync(file).mode & 0o077) !== 0) {
      fs.chmodSync(file, 0o600);
      log.warn(`console: ${file} was readable by others; it is owner-only again`);
    }
    log.info(`console: using the token stored in ${file}`);
    return stored;
  }
  // An empty file (a copy gone wrong) is replaced rather than taken for a password. Only a file
  // seen empty is removed: another node's token appears whole, never empty, and must stay.
  if (present) fs.rmSync(file, { force: true });
  fs.mkdirSync(dataDir, { recursive: true });
  const token = crypto.randomBytes(24).toString('base64url');
  // Written whole under a name of its own (owner-only from the start, never widened), then linked
  // into place: the file never shows half-written, and of several workers starting on one folder
  // the first link wins and the others take its token, so every node answers to the same one.
  const tmp = `${file}.${process.pid}.${crypto.randomBytes(4).toString('hex')}`;
  const fd = fs.openSync(tmp, 'wx', 0o600);
  try {
    fs.writeSync(fd, `${token}\n`);
  } finally {
    fs.closeSync(fd);
  }
  try {
    fs.linkSync(tmp, file);
  } catch (err) {
    if ((err as NodeJS.ErrnoException).code !== 'EEXIST' || attempts <= 1) throw err;
    return consoleToken(setting, dataDir, log, attempts - 1);
  } finally {
    fs.rmSync(tmp, { force: true });
  }
  log.info(`console: no CONSOLE_TOKEN set; a token was generated and stored in ${file}`);
  return token;
}

function sha256(text: string): string {
  return crypto.createHash('sha256').update(text, 'utf8').digest('hex');
}

/** Equal-time comparison of two texts of any length. */
export function sameText(a: string, b: string): boolean {
  return crypto.timingSafeEqual(
    Buffer.from(sha256(`x${a}`), 'hex'),
    Buffer.from(sha256(`x${b}`), 'hex'),
  );
}

export function cookieOf(req: http.IncomingMessage, name: string): string | null {
  const header = req.headers.cookie;
  if (!header || header.length > 8192) return null;
  for (const part of header.split(';')) {
    const i = part.indexOf('=');
    if (i > 0 && part.slice(0, i).trim() === name) return part.slice(i + 1).trim();
  }
  return null;
}

/**
 * Failed logins per address and in all. The token is long and random, so a guess never gets in;
 * what these bound is the noise of guessing (work, log lines). They are never asked about a right
 * token: guesses from many addresses would otherwise keep the operator out.
 */
export class LoginLimiter {
  private readonly perAddress = new Map<string, TokenBucket>();
  private readonly overall = new TokenBucket({ perSecond: 1, burst: 30 }, Date.now());

  /** Counts one failure; false when the address, or everyone together, is past its allowance. */
  failure(address: string, now = Date.now()): boolean {
    if (this.perAddress.size > 10000) this.perAddress.clear();
    let b = this.perAddress.get(address);
    if (!b) this.perAddress.set(address, (b = new TokenBucket({ perSecond: 0.1, burst: 5 }, now)));
    return b.take(now) && this.overall.take(now);
  }
}

export class Access {
  readonly limiter = new LoginLimiter();

  constructor(
    private readonly token: string,
    private readonly store: ConsoleStore,
    private readonly secure: boolean,
  ) {}

  checkToken(given: string): boolean {
    return sameText(given, this.token);
  }

  /**
   * The store's key of a login: keyed with the token it was opened with, so that a new
   * CONSOLE_TOKEN finds none of the logins opened under the old one.
   */
  private loginKey(id: string): string {
    return crypto.createHmac('sha256', this.token).update(id, 'utf8').digest('hex');
  }

  /** A new login: the cookie to set and the anti-forgery token for the page. */
  async open(who: string): Promise<{ cookie: string; login: Login }> {
    const id = crypto.randomBytes(32).toString('base64url');
    const login = {
      who,
      csrf: crypto.randomBytes(32).toString('base64url'),
      expiresAt: Date.now() + LOGIN_TTL_MS,
    };
    await this.store.saveLogin(this.loginKey(id), login);
    return { cookie: this.cookie(id, LOGIN_TTL_MS / 1000), login };
  }

  cookie(value: string, maxAgeS: number): string {
    return [
      `${COOKIE}=${value}`,
      'Path=/console',
      `Max-Age=${maxAgeS}`,
      'HttpOnly',
      'SameSite=Strict',
      ...(this.secure ? ['Secure'] : []),
    ].join('; ');
  }

  /** The login behind the request's cookie, if it is live; the store keeps only a keyed hash. */
  async current(req: http.IncomingMessage): Promise<{ login: Login; id: string } | null> {
    const id = cookieOf(req, COOKIE);
    if (!id || !/^[A-Za-z0-9_-]{43}$/.test(id)) return null;
    const login = await this.store.getLogin(this.loginKey(id), Date.now());
    return login ? { login, id } : null;
  }

  async close(id: string): Promise<void> {
    await this.store.dropLogin(this.loginKey(id));
  }
}
