import fs from 'node:fs';
import type http from 'node:http';
import type net from 'node:net';
import type { Logger } from './log';

/**
 * This process's limit of open descriptors, as Linux tells it; undefined where it cannot be read.
 * Node raises its soft limit to the hard one as it starts, so this is the hard limit the process
 * was given (`ulimit -Hn`).
 */
export function descriptorLimit(): number | undefined {
  try {
    const line = fs
      .readFileSync('/proc/self/limits', 'utf8')
      .split('\n')
      .find((l) => l.startsWith('Max open files'));
    const soft = line?.slice('Max open files'.length).trim().split(/\s+/)[0];
    const n = Number(soft);
    return Number.isSafeInteger(n) && n > 0 ? n : undefined;
  } catch {
    return undefined;
  }
}

/** Descriptors open right now; undefined where it cannot be counted. */
export function openDescriptors(): number | undefined {
  try {
    return fs.readdirSync('/proc/self/fd').length;
  } catch {
    return undefined;
  }
}

export interface ConnectionLimits {
  /** Open connections per remote address; 0: no cap. */
  perAddress: number;
  /** Peers the cap does not apply to (proxies, whose connections are many clients'). */
  uncapped?: (address: string) => boolean;
  /** A connection that has not started a game session (or sent an HTTP request) by then is closed. */
  sessionStartMs: number;
  /** Connections the process may hold in all; beyond, newcomers are closed at once. */
  maxOpen: number;
  /** The process's descriptor limit, for the figures. */
  descriptorLimit?: number;
}

/** An Engine.IO connection as far as this guard needs it. */
interface Closable {
  close(): unknown;
  once(event: 'close', fn: () => void): unknown;
}

/**
 * Keeps the process's descriptors for the players it serves. Every TCP connection costs one, and a
 * process out of them cannot open a file, a log or a store connection: such a process was ended by
 * the first figure it gathered. So connections are counted as they are accepted: past `maxOpen`
 * (the descriptor limit less what the process holds for itself and a reserve) or past `perAddress`
 * from one address, a newcomer is closed at once, before it costs more than its accept; and a
 * connection must do something within `sessionStartMs`: send an HTTP request, or, on a Socket.IO
 * connection, start a game session. A plain HTTP connection is then Node's to time out (idle
 * keep-alive, slow headers).
 */
export class ConnectionGuard {
  private open = 0;
  private readonly byAddress = new Map<string, number>();
  private readonly waiting = new WeakMap<object, NodeJS.Timeout>();
  private readonly counts = { full: 0, perAddress: 0, idle: 0 };

  constructor(
    private readonly limits: ConnectionLimits,
    private readonly log: Logger,
  ) {}

  /**
   * Binds the guard to `server`. `timedEvent` names the event whose socket requests arrive on:
   * "connection" for HTTP, "secureConnection" for HTTPS (whose TLS handshake has its own timeout).
   */
  attach(server: http.Server, timedEvent: 'connection' | 'secureConnection'): void {
    server.prependListener('connection', (socket: net.Socket) => this.admit(socket));
    server.on(timedEvent, (socket: net.Socket) => {
      if (socket.destroyed) return;
      this.wait(socket, () => socket.destroy());
      socket.once('close', () => this.done(socket));
    });
    // The request's own timeouts take over; an upgrade is timed as a Socket.IO connection.
    server.on('request', (req: http.IncomingMessage) => this.done(req.socket));
    server.on('upgrade', (req: http.IncomingMessage) => this.done(req.socket));
  }

  /** Closes an Engine.IO connection that starts no game session in time. */
  awaitSession(conn: Closable): void {
    this.wait(conn, () => conn.close());
    conn.once('close', () => this.done(conn));
  }

  /** The connection started a game session: it stays. */
  sessionStarted(conn: object): void {
    this.done(conn);
  }

  figures() {
    return {
      descriptorLimit: this.limits.descriptorLimit ?? null,
      open: this.open,
      maxOpen: Number.isFinite(this.limits.maxOpen) ? this.limits.maxOpen : null,
      perAddress: this.limits.perAddress || null,
      refusedFull: this.counts.full,
      refusedPerAddress: this.counts.perAddress,
      closedWithoutSession: this.counts.idle,
    };
  }

  private admit(socket: net.Socket): void {
    if (this.open >= this.limits.maxOpen) {
      this.counts.full++;
      socket.destroy();
      this.log.warn('connection refused: the descriptors left are kept in reserve', {
        open: this.open,
      });
      return;
    }
    const address = socket.remoteAddress ?? '';
    const cap = this.limits.perAddress;
    const held = this.byAddress.get(address) ?? 0;
    if (cap > 0 && held >= cap && !this.limits.uncapped?.(address)) {
      this.counts.perAddress++;
      socket.destroy();
      this.log.warn('connection refused: too many from one address', { address, open: held });
      return;
    }
    this.open++;
    this.byAddress.set(address, held + 1);
    socket.once('close', () => {
      this.open--;
      const left = (this.byAddress.get(address) ?? 1) - 1;
      if (left > 0) this.byAddress.set(address, left);
      else this.byAddress.delete(address);
    });
  }

  private wait(key: object, close: () => void): void {
    const timer = setTimeout(() => {
      this.waiting.delete(key);
      this.counts.idle++;
      close();
    }, this.limits.sessionStartMs);
    timer.unref();
    this.waiting.set(key, timer);
  }

  private done(key: object): void {
    const timer = this.waiting.get(key);
    if (timer === undefined) return;
    clearTimeout(timer);
    this.waiting.delete(key);
  }
}
