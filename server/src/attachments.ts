import type { Logger } from './log';

/** The connection as Engine.IO hands it over: whole messages in, and a way to hang up. */
export interface MessageConnection {
  id: string;
  on(event: 'message', fn: (data: unknown) => void): unknown;
  on(event: 'close', fn: () => void): unknown;
  close(): unknown;
}

/**
 * Socket.IO frames a record that carries binary as a text packet of type 5 (event) or 6 (ack)
 * announcing "<n>-" attachments, followed by n binary messages. The decoder holds the record back
 * until the last one is in and has no clock of its own, so a client that announces attachments and
 * never sends them would keep the connection open for ever. Such a connection is closed here.
 */
export function guardAttachments(conn: MessageConnection, timeoutMs: number, log: Logger): void {
  let awaited = 0;
  let timer: NodeJS.Timeout | undefined;
  const stop = () => {
    awaited = 0;
    if (timer) clearTimeout(timer);
    timer = undefined;
  };
  conn.on('message', (data) => {
    if (typeof data === 'string') {
      const m = /^[56](\d{1,6})-/.exec(data);
      if (!m) return;
      awaited = Number(m[1]);
      if (timer) clearTimeout(timer);
      timer = setTimeout(() => {
        log.warn('closed: announced attachments never came', { connection: conn.id, awaited });
        stop();
        conn.close();
      }, timeoutMs);
      return;
    }
    if (awaited > 0 && --awaited === 0) stop();
  });
  conn.on('close', stop);
}

/**
 * Whether a decoded record holds binary anywhere. Records are JSON text plus, at most, the buffers
 * the decoder put in place of attachment placeholders, never deeper than `maxDepth`.
 */
export function hasBinary(value: unknown, maxDepth = 100): boolean {
  if (value === null || typeof value !== 'object') return false;
  if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer) return true;
  if (maxDepth <= 0) return false;
  // Every record passes through here: a walk that allocates nothing.
  if (Array.isArray(value)) {
    for (const x of value) if (hasBinary(x, maxDepth - 1)) return true;
    return false;
  }
  for (const k in value) {
    if (Object.hasOwn(value, k) && hasBinary((value as Record<string, unknown>)[k], maxDepth - 1))
      return true;
  }
  return false;
}
