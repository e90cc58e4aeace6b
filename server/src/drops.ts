import type { Logger } from './log';

const SHOWN_KINDS = 8;

/**
 * Records refused because of load (rate limits, a busy node) come in floods at saturation: one log
 * line each, or even one per socket and second, was itself a flood. They are counted here and
 * told as one line per interval: how many, from how many sockets, and of which kinds.
 */
export class DropSummary {
  private readonly kinds = new Map<string, number>();
  private readonly sockets = new Set<string>();
  private total = 0;
  private readonly timer: NodeJS.Timeout;

  constructor(
    private readonly log: Logger,
    private readonly intervalMs: number,
  ) {
    this.timer = setInterval(() => this.flush(), intervalMs);
    this.timer.unref();
  }

  add(socketId: string, event: string, code: string, detail: string): void {
    const kind = `"${event}" (${code}): ${detail}`;
    this.kinds.set(kind, (this.kinds.get(kind) ?? 0) + 1);
    this.sockets.add(socketId);
    this.total++;
  }

  flush(): void {
    if (this.total === 0) return;
    const kinds = [...this.kinds].sort((a, b) => b[1] - a[1]);
    const shown = kinds.slice(0, SHOWN_KINDS).map(([kind, n]) => `${n} ${kind}`);
    if (kinds.length > SHOWN_KINDS) shown.push(`${kinds.length - SHOWN_KINDS} more kinds`);
    const many = (n: number, what: string) => `${n} ${what}${n === 1 ? '' : 's'}`;
    this.log.warn(
      `dropped ${many(this.total, 'record')} from ${many(this.sockets.size, 'socket')} in the ` +
        `last ${this.intervalMs / 1000} s: ${shown.join('; ')}`,
    );
    this.kinds.clear();
    this.sockets.clear();
    this.total = 0;
  }

  /** Tells what is still counted and stops. */
  stop(): void {
    clearInterval(this.timer);
    this.flush();
  }
}
