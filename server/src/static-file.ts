import fs from 'node:fs';
import type http from 'node:http';
import path from 'node:path';

/** Path segments a request may name: no dot files, nothing that could climb out. */
const NAME = /^[A-Za-z0-9_-][A-Za-z0-9_.-]*(\/[A-Za-z0-9_-][A-Za-z0-9_.-]*)*$/;

/** A file opened for an answer; whoever got it sends it with `sendFile` or closes it. */
export interface OpenFile {
  fd: number;
  size: number;
  mtimeMs: number;
  /** Where it really is, links resolved. */
  real: string;
}

/** Out of descriptors: the file may well be there, but cannot be opened now. */
export const UNAVAILABLE = 'unavailable';

/**
 * The file `name` (segments joined by "/", `nested` allowing more than one) below `root`, of one
 * of the `types`, opened; null for anything else, `UNAVAILABLE` when the process has no
 * descriptor free to open it. A build folder is rewritten while the server
 * runs, so nothing is assumed to stay: a missing, replaced or half-written entry is null, never an
 * exception. A link is followed only as far as the root's own real folder: a name whose real path
 * leads out of it is null. The size and time are those of the opened file, so what is announced
 * is what is sent even if the name is replaced meanwhile.
 */
export function openInside(
  root: string,
  name: string,
  types: Record<string, string>,
  nested: boolean,
): OpenFile | null | typeof UNAVAILABLE {
  if (!NAME.test(name) || (!nested && name.includes('/'))) return null;
  if (!Object.hasOwn(types, path.extname(name))) return null;
  let fd: number | undefined;
  try {
    const top = fs.realpathSync(root);
    const real = fs.realpathSync(path.join(top, name));
    if (!real.startsWith(top + path.sep)) return null;
    fd = fs.openSync(real, fs.constants.O_RDONLY | fs.constants.O_NOFOLLOW);
    const stat = fs.fstatSync(fd);
    if (!stat.isFile()) {
      fs.closeSync(fd);
      return null;
    }
    return { fd, size: stat.size, mtimeMs: stat.mtimeMs, real };
  } catch (err) {
    if (fd !== undefined) fs.closeSync(fd);
    const code = (err as NodeJS.ErrnoException).code;
    return code === 'EMFILE' || code === 'ENFILE' ? UNAVAILABLE : null;
  }
}

export function closeFile(file: OpenFile): void {
  fs.close(file.fd, () => {});
}

/**
 * Sends the file's bytes after the headers were written, in chunks from the disk, so a large
 * file neither waits for a whole read nor holds the event loop. A file cut short while it is read
 * ends the connection: the client must not take the part for the whole.
 */
export function sendFile(res: http.ServerResponse, file: OpenFile, head: boolean): void {
  if (head || file.size === 0) {
    closeFile(file);
    res.end();
    return;
  }
  const stream = fs.createReadStream('', {
    fd: file.fd,
    start: 0,
    end: file.size - 1,
    autoClose: true,
  });
  let sent = 0;
  stream.on('data', (chunk) => (sent += chunk.length));
  stream.on('error', () => res.destroy());
  stream.on('end', () => {
    if (sent < file.size) res.destroy();
  });
  res.on('close', () => stream.destroy());
  stream.pipe(res);
}

/** The answer when a file cannot be opened for want of descriptors: try again in a moment. */
export function sendUnavailable(
  res: http.ServerResponse,
  headers: http.OutgoingHttpHeaders,
  head: boolean,
): void {
  res.writeHead(503, {
    'Content-Type': 'text/plain; charset=utf-8',
    'Retry-After': '1',
    ...headers,
  });
  res.end(head ? undefined : 'busy, try again\n');
}
