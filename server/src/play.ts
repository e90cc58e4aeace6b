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

/** The game's own code only; it talks to this server alone (its socket and remote config). */
function headersFramedBy(ancestors: string) {
  return {
    'Content-Security-Policy':
      "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src 'self' blob: data:; " +
      `style-src 'self' 'unsafe-inline'; connect-src 'self'; frame-ancestors ${ancestors}; base-uri 'none'`,
    'X-Content-Type-Options': 'nosniff',
    'Referrer-Policy': 'no-referrer',
  };
}
/** The player's game is never framed by anyone. */
const HEADERS = headersFramedBy("'none'");
/** The level editor's preview (the page the build writes as preview.html) is framed by the console, on this origin only. */
const PREVIEW = 'preview.html';
const PREVIEW_HEADERS = headersFramedBy("'self'");

function etagOf(size: number, mtimeMs: number): string {
  return `"${size.toString(16)}-${Math.floor(mtimeMs).toString(16)}"`;
}

/** The project's own browser build, when `WEB_DIR` is not set. */
export const DEFAULT_WEB_DIR = path.resolve(__dirname, '../../../build-web');

/** Files up to this size are gzipped on the spot; larger ones in the thread pool. */
const COMPRESS_AT_ONCE = 256 * 1024;
/**
 * Up to this size a first client waits for the gzip copy (about 30 ms a megabyte in the thread
 * pool); a larger file goes out as it is meanwhile, since waiting would cost more than it saves.
 */
const WAIT_FOR_COPY_AT_MOST = 8 * 1048576;
/** Larger files are always sent as they are. */
const COMPRESS_AT_MOST = 256 * 1048576;

/** Compressed copies of one version of a file. */
interface Packed {
  etag: string;
  gzip?: Buffer;
  br?: Buffer;
}
type Coding = 'gzip' | 'br';

/** Pictures, sounds and fonts are compressed already. */
const COMPRESSED = new Set(
  Object.keys(TYPES).filter((t) => !['.png', '.mp3', '.woff2'].includes(t)),
);

/** The coding the client takes that is smallest: Brotli, else gzip; none when it takes neither. */
function codingsOf(accept: string): Coding[] {
  const takes = (c: string) =>
    accept.split(',').some((part) => {
      const [name, ...params] = part.trim().toLowerCase().split(';');
      const q = params.map((x) => /^\s*q=([\d.]+)\s*$/.exec(x)).find(Boolean);
      return name === c && (!q || Number(q[1]) > 0);
    });
  return (['br', 'gzip'] as Coding[]).filter(takes);
}

/**
 * The browser build of the game at /play/. Only files of the build folder itself are served, by
 * exact name, and never through a link that leads out of it (see `openInside`). Bytes are sent
 * from the disk as they are read; compressed copies are kept per version of a file (seen by its
 * size and modification time): gzip made at once for small files, and Brotli (about a third
 * smaller on the game's code, which is what a phone on a slow link waits for) and the gzip of
 * large files made in the thread pool. The first client to ask for a large file (the game's code,
 * not a huge one) waits for its gzip copy, tens of milliseconds, rather than get it as it is: the
 * code is four times its gzip, seconds on a phone's link. Brotli takes seconds and follows later.
 */
export class PlayFiles {
  private readonly dir: string;
  private readonly packed = new Map<string, Packed>();
  /** Copies being made, by file, version and coding; each settles once its copy is kept or failed. */
  private readonly packing = new Map<string, Promise<void>>();

  constructor(dir: string) {
    // A build folder holds the page in site/; WEB_DIR may name either.
    this.dir = fs.existsSync(path.join(dir, 'site', 'index.html')) ? path.join(dir, 'site') : dir;
  }

  /** The copies of this version known so far (a new version forgets the old ones). */
  private packedOf(name: string, etag: string): Packed {
    let known = this.packed.get(name);
    if (known?.etag !== etag) {
      known = { etag };
      this.packed.set(name, known);
    }
    return known;
  }

  /** Makes the `coding` copy of this version in the thread pool, unless it is under way. */
  private packLater(name: string, file: OpenFile, etag: string, coding: Coding): Promise<void> {
    const key = `${name} ${etag} ${coding}`;
    const under = this.packing.get(key);
    if (under) return under;
    let settle = () => {};
    const done = new Promise<void>((resolve) => (settle = resolve));
    this.packing.set(key, done);
    const finish = () => {
      this.packing.delete(key);
      settle();
    };
    const parts: Buffer[] = [];
    const source = fs.createReadStream(file.real, { start: 0, end: file.size - 1 });
    const zip =
      coding === 'br'
        ? zlib.createBrotliCompress({
            params: {
              [zlib.constants.BROTLI_PARAM_QUALITY]: zlib.constants.BROTLI_MAX_QUALITY,
              [zlib.constants.BROTLI_PARAM_SIZE_HINT]: file.size,
            },
          })
        : zlib.createGzip({ level: 9 });
    source.on('error', () => zip.destroy());
    zip.on('data', (d: Buffer) => parts.push(d));
    zip.on('error', finish);
    zip.on('end', () => {
      // Kept only if the file is still the version it was made from.
      fs.stat(file.real, (err, stat) => {
        if (!err && etagOf(stat.size, stat.mtimeMs) === etag) {
          this.packedOf(name, etag)[coding] = Buffer.concat(parts);
        }
        finish();
      });
    });
    source.pipe(zip);
    return done;
  }

  /**
   * The best compressed copy of this version the client takes, if one is ready, and starts what
   * is missing; else what to wait for before asking again (the fastest copy to make), or nothing
   * when the file goes as it is.
   */
  private compressedOf(
    name: string,
    file: OpenFile,
    etag: string,
    accept: string,
  ): { coding: Coding; body: Buffer } | { wait: Promise<void> } | null {
    if (!COMPRESSED.has(path.extname(name)) || file.size > COMPRESS_AT_MOST) return null;
    const codings = codingsOf(accept);
    if (codings.length === 0) return null;
    const known = this.packedOf(name, etag);
    if (!known.gzip && file.size <= COMPRESS_AT_ONCE) {
      const body = Buffer.alloc(file.size);
      if (fs.readSync(file.fd, body, 0, file.size, 0) !== file.size) return null;
      known.gzip = zlib.gzipSync(body, { level: 9 });
    }
    const making = new Map<Coding, Promise<void>>();
    for (const coding of codings) {
      if (!known[coding]) making.set(coding, this.packLater(name, file, etag, coding));
    }
    for (const coding of codings) {
      const body = known[coding];
      if (body) return { coding, body };
    }
    const wait = making.get('gzip') ?? making.get('br');
    return wait && file.size <= WAIT_FOR_COPY_AT_MOST ? { wait } : null;
  }

  /** Sends this version of the file in the best coding the client takes, waiting once for one. */
  private send(
    res: http.ServerResponse,
    name: string,
    file: OpenFile,
    headers: http.OutgoingHttpHeaders,
    accept: string,
    head: boolean,
    waited = false,
  ): void {
    const packed = this.compressedOf(name, file, headers.ETag as string, accept);
    if (packed && 'wait' in packed && !waited) {
      void packed.wait.then(() => {
        if (res.destroyed) closeFile(file);
        else this.send(res, name, file, headers, accept, head, true);
      });
      return;
    }
    if (packed && 'body' in packed) {
      closeFile(file);
      headers['Content-Encoding'] = packed.coding;
      headers['Content-Length'] = packed.body.length;
      res.writeHead(200, headers);
      res.end(head ? undefined : packed.body);
      return;
    }
    headers['Content-Length'] = file.size;
    res.writeHead(200, headers);
    sendFile(res, file, head);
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
    // What the console's frame is told when the preview is missing shows in that frame.
    const framing = name === PREVIEW ? PREVIEW_HEADERS : HEADERS;
    const file = openInside(this.dir, name, TYPES, false);
    if (file === UNAVAILABLE) {
      sendUnavailable(res, framing, head);
      return true;
    }
    if (!file) {
      const built = fs.existsSync(path.join(this.dir, 'index.html'));
      res.writeHead(built ? 404 : 503, { 'Content-Type': 'text/plain; charset=utf-8', ...framing });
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
      ...framing,
    };
    if (req.headers['if-none-match'] === etag) {
      closeFile(file);
      res.writeHead(304, headers);
      res.end();
      return true;
    }
    this.send(res, name, file, headers, String(req.headers['accept-encoding'] ?? ''), head);
    return true;
  }
}
