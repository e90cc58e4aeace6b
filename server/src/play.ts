import fs from 'node:fs';
import type http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

const HEADERS = {
  // The game's own code only; it talks to this server alone (its socket and remote config).
  'Content-Security-Policy':
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; " +
    "style-src 'self' 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};

/** The project's own browser build, when `WEB_DIR` is not set. */
export const DEFAULT_WEB_DIR = path.resolve(__dirname, '../../../build-web');

interface File {
  full: string;
  body: Buffer;
  gzip: Buffer | null;
  etag: string;
}

/**
 * The browser build of the game at /play/. Only files found in the build folder are served, by
 * exact name, so no request path ever reaches the file system. Files are read (and compressed)
 * once per build: a new build, seen by its changed modification time, is picked up.
 */
export class PlayFiles {
  private readonly dir: string;
  private cache = new Map<string, File>();

  constructor(dir: string) {
    // A build folder holds the page in site/; WEB_DIR may name either.
    this.dir = fs.existsSync(path.join(dir, 'site', 'index.html')) ? path.join(dir, 'site') : dir;
  }

  private file(name: string): File | null {
    if (!/^[A-Za-z0-9_.-]+$/.test(name) || name.startsWith('.') || !TYPES[path.extname(name)])
      return null;
    const full = path.join(this.dir, name);
    let stat: fs.Stats;
    try {
      stat = fs.statSync(full);
    } catch {
      return null;
    }
    if (!stat.isFile()) return null;
    const etag = `"${stat.size.toString(16)}-${Math.floor(stat.mtimeMs).toString(16)}"`;
    const known = this.cache.get(name);
    if (known && known.etag === etag) return known;
    const body = fs.readFileSync(full);
    const text = !['.png'].includes(path.extname(name));
    const file = { full, body, gzip: text ? zlib.gzipSync(body, { level: 9 }) : null, etag };
    this.cache.set(name, file);
    return file;
  }

  /** Answers requests below /play; false for every other path. */
  handle(req: http.IncomingMessage, res: http.ServerResponse, url: URL): boolean {
    if (url.pathname !== '/play' && !url.pathname.startsWith('/play/')) return false;
    const head = req.method === 'HEAD';
    if (req.method !== 'GET' && !head) {
      res.writeHead(405, { Allow: 'GET, HEAD', ...HEADERS });
      res.end();
      return true;
    }
    if (url.pathname === '/play') {
      res.writeHead(301, { Location: '/play/', ...HEADERS });
      res.end();
      return true;
    }
    const name = url.pathname.slice('/play/'.length) || 'index.html';
    const file = this.file(name);
    if (!file) {
      const built = fs.existsSync(path.join(this.dir, 'index.html'));
      res.writeHead(built ? 404 : 503, { 'Content-Type': 'text/plain; charset=utf-8', ...HEADERS });
      res.end(
        head
          ? undefined
          : built
            ? 'not found\n'
            : 'The browser build is missing: run scripts/web.\n',
      );
      return true;
    }
    const headers: http.OutgoingHttpHeaders = {
      'Content-Type': TYPES[path.extname(name)],
      'Cache-Control': 'no-cache',
      ETag: file.etag,
      Vary: 'Accept-Encoding',
      ...HEADERS,
    };
    if (req.headers['if-none-match'] === file.etag) {
      res.writeHead(304, headers);
      res.end();
      return true;
    }
    const gzip = file.gzip && /\bgzip\b/.test(String(req.headers['accept-encoding'] ?? ''));
    const body = gzip ? file.gzip! : file.body;
    if (gzip) headers['Content-Encoding'] = 'gzip';
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(head ? undefined : body);
    return true;
  }
}
