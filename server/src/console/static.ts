import fs from 'node:fs';
import type http from 'node:http';
import path from 'node:path';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json; charset=utf-8',
};

export const PAGE_HEADERS = {
  'Content-Security-Policy':
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
    "frame-ancestors 'none'; base-uri 'none'; form-action 'self'",
  'X-Content-Type-Options': 'nosniff',
  'X-Frame-Options': 'DENY',
  'Referrer-Policy': 'no-referrer',
};

/**
 * The built front end. Only files found in the build folder are served, by exact name, so no
 * request path ever reaches the file system.
 */
export class StaticFiles {
  private files: Map<string, string> | null = null;

  constructor(private readonly dir: string) {}

  private list(): Map<string, string> | null {
    if (this.files) return this.files;
    if (!fs.existsSync(path.join(this.dir, 'index.html'))) return null;
    const files = new Map<string, string>();
    const walk = (d: string, prefix: string) => {
      for (const e of fs.readdirSync(d, { withFileTypes: true })) {
        const full = path.join(d, e.name);
        if (e.isDirectory()) walk(full, `${prefix}${e.name}/`);
        else if (TYPES[path.extname(e.name)]) files.set(`${prefix}${e.name}`, full);
      }
    };
    walk(this.dir, '');
    this.files = files;
    return files;
  }

  /** `name` is the path below /console/; "" is the page itself. */
  serve(name: string, res: http.ServerResponse, head: boolean): void {
    const files = this.list();
    if (!files) {
      res.writeHead(503, { 'Content-Type': 'text/plain; charset=utf-8', ...PAGE_HEADERS });
      res.end(head ? undefined : 'The console is not built: run "npm run build" in server/.\n');
      return;
    }
    const file = files.get(name === '' ? 'index.html' : name);
    if (!file) {
      res.writeHead(404, { 'Content-Type': 'text/plain; charset=utf-8', ...PAGE_HEADERS });
      res.end(head ? undefined : 'not found\n');
      return;
    }
    const body = fs.readFileSync(file);
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(file)],
      'Content-Length': body.length,
      // Bundles carry a content hash in their names; the page itself must always be fresh.
      'Cache-Control': name.startsWith('assets/')
        ? 'public, max-age=31536000, immutable'
        : 'no-cache',
      ...PAGE_HEADERS,
    });
    res.end(head ? undefined : body);
  }
}
