import net from 'node:net';

/** The parts of an Engine.IO connection this touches. */
export interface FlushingConnection {
  readonly transport: { readonly name: string; readonly socket?: unknown };
  flush(): void;
}

/**
 * Engine.IO writes each packet as soon as it is queued, one system call per WebSocket frame, and
 * holds the next until that write is done. A rank change sends a player two records at once (its
 * notice and its new rank), and a query's reply often follows in the same turn: each became its
 * own write. On loopback a write costs about as much as handling the record that caused it, so
 * writes were the largest part of a loaded node's time.
 *
 * Here a connection's flush waits until the work of the current turn is done (the next tick),
 * then sends everything queued meanwhile as one write. Records keep their order; a reply leaves a
 * few microseconds later than it would have.
 */
export function coalesceWrites(conn: FlushingConnection): void {
  const flushNow = conn.flush.bind(conn);
  let queued = false;
  const flushQueued = () => {
    queued = false;
    // The WebSocket library corks around each frame; corking around all of them makes one write.
    const raw = (conn.transport.socket as { _socket?: unknown } | undefined)?._socket;
    if (conn.transport.name !== 'websocket' || !(raw instanceof net.Socket) || raw.destroyed) {
      return flushNow();
    }
    raw.cork();
    try {
      flushNow();
    } finally {
      raw.uncork();
    }
  };
  conn.flush = () => {
    if (queued) return;
    queued = true;
    process.nextTick(flushQueued);
  };
}
