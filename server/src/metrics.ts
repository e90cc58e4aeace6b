import v8 from 'node:v8';
import {
  IntervalHistogram,
  RecordableHistogram,
  createHistogram,
  monitorEventLoopDelay,
} from 'node:perf_hooks';

const WINDOW_MS = 5000;
const RESOLUTION_MS = 10;

export interface DelayFigures {
  p50Ms: number;
  p99Ms: number;
  maxMs: number;
}

/** Node measures the time between samples; what counts is how far that overshoots the period. */
function figures(h: IntervalHistogram): DelayFigures {
  const ms = (ns: number) => Math.max(0, Math.round(ns / 1e4) / 100 - RESOLUTION_MS);
  return h.count === 0
    ? { p50Ms: 0, p99Ms: 0, maxMs: 0 }
    : { p50Ms: ms(h.percentile(50)), p99Ms: ms(h.percentile(99)), maxMs: ms(h.max) };
}

function timings(h: RecordableHistogram): DelayFigures {
  const ms = (us: number) => Math.round(us / 10) / 100;
  return h.count === 0
    ? { p50Ms: 0, p99Ms: 0, maxMs: 0 }
    : { p50Ms: ms(h.percentile(50)), p99Ms: ms(h.percentile(99)), maxMs: ms(h.max) };
}

/**
 * Memory in MB. The resident size is read from /proc, which takes a descriptor: with none free,
 * Node throws, and the figure is then missing (null) rather than the answer. The heap's comes from
 * V8 and always answers.
 */
export function memoryFigures(): { rss: number | null; heapUsed: number } {
  let rss: number | null = null;
  try {
    rss = Math.round(process.memoryUsage.rss() / 1048576);
  } catch {
    // Out of descriptors, or no /proc.
  }
  return { rss, heapUsed: Math.round(v8.getHeapStatistics().used_heap_size / 1048576) };
}

/**
 * How late the event loop runs, as Node samples it every 10 ms (the figures are the lateness
 * beyond that period): since start, and over the last
 * full window of five seconds. A late loop is what a waiting handshake feels.
 */
export class LoopMonitor {
  private readonly total = monitorEventLoopDelay({ resolution: RESOLUTION_MS });
  private current = monitorEventLoopDelay({ resolution: RESOLUTION_MS });
  private last: DelayFigures = { p50Ms: 0, p99Ms: 0, maxMs: 0 };
  /** Accepted TCP connection to its first "init_session" reply, in microseconds. */
  private readonly shakes: RecordableHistogram = createHistogram();
  private shakesNow: RecordableHistogram = createHistogram();
  private lastShakes: DelayFigures = { p50Ms: 0, p99Ms: 0, maxMs: 0 };
  private readonly timer: NodeJS.Timeout;

  constructor() {
    this.total.enable();
    this.current.enable();
    this.timer = setInterval(() => {
      this.last = figures(this.current);
      this.current.reset();
      this.lastShakes = timings(this.shakesNow);
      this.shakesNow.reset();
    }, WINDOW_MS);
    this.timer.unref();
  }

  /** A handshake answered `ms` after its connection was accepted. */
  handshake(ms: number): void {
    const us = Math.max(1, Math.round(ms * 1000));
    this.shakes.record(us);
    this.shakesNow.record(us);
  }

  snapshot() {
    return {
      eventLoopDelay: { sinceStart: figures(this.total), lastWindow: this.last },
      handshake: {
        count: this.shakes.count,
        sinceStart: timings(this.shakes),
        lastWindow: this.lastShakes,
      },
      memoryMB: memoryFigures(),
      uptimeS: Math.round(process.uptime()),
    };
  }

  stop(): void {
    clearInterval(this.timer);
    this.total.disable();
    this.current.disable();
  }
}

const GUARD_PERIOD_MS = 20;

/**
 * Whether the event loop is running late right now, checked every 20 ms. Past the limit the game
 * sheds ordinary records (answered `busy`) so that the loop catches up and new connections and
 * handshakes, which are never shed, are answered promptly.
 */
export class LagGuard {
  private late = false;
  private readonly timer: NodeJS.Timeout;

  constructor(limitMs: number) {
    let last = performance.now();
    this.timer = setInterval(() => {
      const t = performance.now();
      this.late = t - last - GUARD_PERIOD_MS > limitMs;
      last = t;
    }, GUARD_PERIOD_MS);
    this.timer.unref();
  }

  get overloaded(): boolean {
    return this.late;
  }

  stop(): void {
    clearInterval(this.timer);
  }
}
