import pino from 'pino';

/** Values that belong to one line; a client's strings go here, never into the message. */
export type LogFields = Record<string, unknown>;

export interface Logger {
  info(msg: string, fields?: LogFields): void;
  warn(msg: string, fields?: LogFields): void;
  error(msg: string, fields?: LogFields): void;
}

type Level = keyof Logger;

/**
 * One JSON object a line (pino): whatever a client put in a field or a message is escaped, so no
 * line can pass for another. Information goes to stdout, warnings and errors to stderr, written
 * at once so that the last lines before an exit are not lost.
 */
export function jsonLogger(): Logger {
  const base = pino(
    {
      base: { pid: process.pid },
      timestamp: pino.stdTimeFunctions.isoTime,
      formatters: { level: (label) => ({ level: label }) },
    },
    pino.multistream(
      [
        { level: 'info', stream: pino.destination({ fd: 1, sync: true }) },
        { level: 'warn', stream: pino.destination({ fd: 2, sync: true }) },
      ],
      { dedupe: true },
    ),
  );
  const at =
    (level: Level) =>
    (msg: string, fields?: LogFields): void =>
      fields ? base[level](fields, msg) : base[level](msg);
  return { info: at('info'), warn: at('warn'), error: at('error') };
}

export interface QuietOptions {
  /** Lines of one message shown per window; the rest are counted. */
  perMessage: number;
  /** Lines of all messages together shown per window. */
  perWindow: number;
  windowMs: number;
  /** Milliseconds, any origin; the window closes when it has moved on by `windowMs`. */
  now: () => number;
}

const QUIET_DEFAULTS: QuietOptions = {
  perMessage: 20,
  perWindow: 1000,
  windowMs: 10000,
  now: () => performance.now(),
};

/** Messages counted in one window; more than this and the rest are counted together. */
const MAX_MESSAGES = 1000;

/**
 * A flood of one line (a client sending bad records as fast as it can, on many sockets) wrote
 * megabytes a second. Lines are counted per level and message in windows: past the window's
 * allowance they are held back and told at the window's end as one line, "repeated N times".
 * Messages are the code's own text, so the counting keys stay few; the variable parts of a line
 * (sockets, addresses, a client's event names) are fields.
 */
export class QuietLogger implements Logger {
  private readonly opts: QuietOptions;
  private start: number;
  private readonly counts = new Map<
    string,
    { level: Level; msg: string; shown: number; held: number }
  >();
  private shown = 0;
  private heldOther = 0;
  private readonly timer: NodeJS.Timeout | undefined;

  readonly info: Logger['info'];
  readonly warn: Logger['warn'];
  readonly error: Logger['error'];

  constructor(
    private readonly sink: Logger,
    opts: Partial<QuietOptions> = {},
    /** Close windows on a timer too, so that what was held is told even if nothing follows. */
    timed = false,
  ) {
    this.opts = { ...QUIET_DEFAULTS, ...opts };
    this.start = this.opts.now();
    this.info = (msg, fields) => this.write('info', msg, fields);
    this.warn = (msg, fields) => this.write('warn', msg, fields);
    this.error = (msg, fields) => this.write('error', msg, fields);
    if (timed) {
      this.timer = setInterval(() => this.roll(), this.opts.windowMs);
      this.timer.unref();
    }
  }

  private write(level: Level, msg: string, fields?: LogFields): void {
    this.roll();
    const key = `${level} ${msg}`;
    let c = this.counts.get(key);
    if (!c) {
      if (this.counts.size >= MAX_MESSAGES) {
        this.heldOther++;
        return;
      }
      c = { level, msg, shown: 0, held: 0 };
      this.counts.set(key, c);
    }
    if (c.shown < this.opts.perMessage && this.shown < this.opts.perWindow) {
      c.shown++;
      this.shown++;
      this.sink[level](msg, fields);
    } else {
      c.held++;
    }
  }

  /** Closes the window if its time is up. */
  roll(): void {
    if (this.opts.now() - this.start >= this.opts.windowMs) this.flush();
  }

  /** Tells what was held back and opens a new window. */
  flush(): void {
    const seconds = this.opts.windowMs / 1000;
    for (const c of this.counts.values()) {
      if (c.held > 0) {
        this.sink[c.level](`repeated ${c.held} times in ${seconds} s: ${c.msg}`, {
          repeated: c.held,
        });
      }
    }
    if (this.heldOther > 0) {
      this.sink.warn(`${this.heldOther} more lines of other messages not shown`, {
        repeated: this.heldOther,
      });
    }
    this.counts.clear();
    this.shown = 0;
    this.heldOther = 0;
    this.start = this.opts.now();
  }

  stop(): void {
    if (this.timer) clearInterval(this.timer);
    this.flush();
  }
}
