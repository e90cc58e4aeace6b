import fs from 'node:fs';
import type http from 'node:http';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  OpenFile,
  UNAVAILABLE,
  closeFile,
  openInside,
  sendFile,
  sendUnavailable,
} from './static-file';

const TYPES: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.data': 'application/octet-stream',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.webmanifest': 'application/manifest+json',
  '.mp3': 'audio/mpeg',
  '.woff2': 'font/woff2',
};

const HEADERS = {
  // The game's own code only; it talks to this server alone (its socket and remote config).
  'Content-Security-Policy':
    "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; " +
    "style-src 'self' 'unsafe-inline'; connect-src 'self'; frame-ancestors 'none'; base-uri 'none'",
  'X-Content-Type-Options': 'nosniff',
  'Referrer-Policy': 'no-referrer',
};

function etagOf(size: number, mtimeMs: number): string {
  return `"${size.toString(16)}-${Math.floor(mtimeMs).toString(16)}"`;
}

/** The project's own browser build, when `WEB_DIR` is not set. */
export const DEFAULT_WEB_DIR = path.resolve(__dirname, '../../../build-web');

/** Files up to this size are compressed on the spot; larger ones on the side, while sent as they are. */
const COMPRESS_AT_ONCE = 256 * 1024;
/** Larger files are always sent as they are. */
const COMPRESS_AT_MOST = 256 * 1048576;

/** A compressed copy of one version of a file. */
interface Packed {
  etag: string;
  gzip: Buffer;
}

/** Pictures, sounds and fonts are compressed already. */
const COMPRESSED = new Set(
  Object.keys(TYPES).filter((t) => !['.png', '.mp3', '.woff2'].includes(t)),
);

/**
 * The browser build of the game at /play/. Only files of the build folder itself are served, by
 * exact name, and never through a link that leads out of it (see `openInside`). Bytes are sent
 * from the disk as they are read; a compressed copy is kept per version of a file (seen by its
 * size and modification time), made at once for small files and in the thread pool for large ones,
 * which go out uncompressed until it is ready.
 */
export class PlayFiles {
  private readonly dir: string;
  private readonly packed = new Map<string, Packed>();
  private readonly packing = new Set<string>();

  constructor(dir: string) {
    // A build folder holds the page in site/; WEB_DIR may name either.
    this.dir = fs.existsSync(path.join(dir, 'site', 'index.html')) ? path.join(dir, 'site') : dir;
  }

  /** The compressed copy of this version, if there is one; starts making it if it should. */
  private gzipOf(name: string, file: OpenFile, etag: string): Buffer | null {
    if (!COMPRESSED.has(path.extname(name)) || file.size > COMPRESS_AT_MOST) return null;
    const known = this.packed.get(name);
    if (known?.etag === etag) return known.gzip;
    if (file.size <= COMPRESS_AT_ONCE) {
      const body = Buffer.alloc(file.size);
      if (fs.readSync(file.fd, body, 0, file.size, 0) !== file.size) return null;
      const gzip = zlib.gzipSync(body, { level: 9 });
      this.packed.set(name, { etag, gzip });
      return gzip;
    }
    const key = `${name} ${etag}`;
    if (this.packing.has(key)) return null;
    this.packing.add(key);
    const parts: Buffer[] = [];
    const source = fs.createReadStream(file.real, { start: 0, end: file.size - 1 });
    const zip = zlib.createGzip({ level: 9 });
    source.on('error', () => zip.destroy());
    zip.on('data', (d: Buffer) => parts.push(d));
    zip.on('error', () => this.packing.delete(key));
    zip.on('end', () => {
      this.packing.delete(key);
      // Kept only if the file is still the version it was made from.
      fs.stat(file.real, (err, stat) => {
        if (!err && etagOf(stat.size, stat.mtimeMs) === etag) {
          this.packed.set(name, { etag, gzip: Buffer.concat(parts) });
        }
      });
    });
    source.pipe(zip);
    return null;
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
    const file = openInside(this.dir, name, TYPES, false);
    if (file === UNAVAILABLE) {
      sendUnavailable(res, HEADERS, head);
      return true;
    }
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
    const etag = etagOf(file.size, file.mtimeMs);
    const headers: http.OutgoingHttpHeaders = {
      'Content-Type': TYPES[path.extname(name)],
      'Cache-Control': 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
      ...HEADERS,
    };
    if (req.headers['if-none-match'] === etag) {
      closeFile(file);
      res.writeHead(304, headers);
      res.end();
      return true;
    }
    const gzip = /\bgzip\b/.test(String(req.headers['accept-encoding'] ?? ''))
      ? this.gzipOf(name, file, etag)
      : null;
    if (gzip) {
      closeFile(file);
      headers['Content-Encoding'] = 'gzip';
      headers['Content-Length'] = gzip.length;
      res.writeHead(200, headers);
      res.end(head ? undefined : gzip);
      return true;
    }
    headers['Content-Length'] = file.size;
    res.writeHead(200, headers);
    sendFile(res, file, head);
    return true;
  }
}
