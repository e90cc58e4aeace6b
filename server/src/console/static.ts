import fs from 'node:fs';
import type http from 'node:http';
import path from 'node:path';
import { UNAVAILABLE, openInside, sendFile, sendUnavailable } from '../static-file';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.ico': 'image/x-icon',
  '.json': 'application/json; charset=utf-8',
  '.wasm': 'application/wasm',
};

export const PAGE_HEADERS = {
  'Content-Security-Policy':
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; " +
    // The level editor frames the game's preview from this server.
    "frame-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'self'",
  'X-Content-Type-Options': 'nosniff',
  'X-Frame-Options': 'DENY',
  'Referrer-Policy': 'no-referrer',
};

/**
 * The built front end. Only files below the build folder are served, by exact name, never through
 * a link out of it (see `openInside`). Nothing is remembered between requests: `npm run build`
 * replaces the folder while the server runs, and a name that is gone is a 404, a new one is found.
 */
export class StaticFiles {
  /**
   * `nested` takes names in folders below `dir`, not only its own files; `built` is a file the
   * folder holds once built, and `unbuilt` what a request is told while it is missing.
   */
  constructor(
    private readonly dir: string,
    private readonly nested = true,
    private readonly built = 'index.html',
    private readonly unbuilt = 'The console is not built: run "npm run build" in server/.\n',
  ) {}

  /** `name` is the path below /console/; "" is the page itself. */
  serve(name: string, res: http.ServerResponse, head: boolean): void {
    const wanted = name === '' ? 'index.html' : name;
    const file = openInside(this.dir, wanted, TYPES, this.nested);
    if (file === UNAVAILABLE) return sendUnavailable(res, PAGE_HEADERS, head);
    if (!file) {
      const built = fs.existsSync(path.join(this.dir, this.built));
      res.writeHead(built ? 404 : 503, {
        'Content-Type': 'text/plain; charset=utf-8',
        ...PAGE_HEADERS,
      });
      res.end(head ? undefined : built ? 'not found\n' : this.unbuilt);
      return;
    }
    res.writeHead(200, {
      'Content-Type': TYPES[path.extname(wanted)],
      'Content-Length': file.size,
      // Bundles carry a content hash in their names; the page itself must always be fresh.
      'Cache-Control': name.startsWith('assets/')
        ? 'public, max-age=31536000, immutable'
        : 'no-cache',
      ...PAGE_HEADERS,
    });
    sendFile(res, file, head);
  }
}
