import { TestServer } from './helpers';

export const CONSOLE_TOKEN = 'test-console-token-4711';
// The server reads the setting when a test does not pass one; every test process sets its own.
process.env.CONSOLE_TOKEN = CONSOLE_TOKEN;

/** A logged-in studio user talking to the console's JSON API. */
export class Studio {
  cookie = '';
  csrf = '';

  constructor(readonly server: { url: string }) {}

  static async login(server: { url: string }, user = 'Mia'): Promise<Studio> {
    const s = new Studio(server);
    const res = await fetch(`${server.url}/console/api/login`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ token: CONSOLE_TOKEN, user }),
    });
    if (res.status !== 200) throw new Error(`login answered ${res.status}`);
    s.cookie = (res.headers.get('set-cookie') ?? '').split(';')[0];
    s.csrf = ((await res.json()) as { csrfToken: string }).csrfToken;
    return s;
  }

  async call(
    method: string,
    path: string,
    body?: unknown,
    headers: Record<string, string> = {},
  ): Promise<{ status: number; body: any; headers: Headers }> {
    const res = await fetch(`${this.server.url}/console/api/${path}`, {
      method,
      headers: {
        ...(this.cookie ? { Cookie: this.cookie } : {}),
        ...(method !== 'GET'
          ? { 'X-CSRF-Token': this.csrf, 'Content-Type': 'application/json' }
          : {}),
        ...headers,
      },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await res.text();
    return { status: res.status, body: text ? JSON.parse(text) : null, headers: res.headers };
  }

  async get(path: string): Promise<any> {
    const r = await this.call('GET', path);
    if (r.status !== 200)
      throw new Error(`GET ${path} answered ${r.status}: ${JSON.stringify(r.body)}`);
    return r.body;
  }
}

export async function served(server: TestServer): Promise<Record<string, string>> {
  return (await fetch(`${server.url}/remote-config`)).json() as Promise<Record<string, string>>;
}
