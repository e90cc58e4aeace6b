import { ChildProcess, fork } from 'node:child_process';
import net from 'node:net';
import type { Logger } from './log';

/**
 * Node takes one new connection per listening handle per turn of its event loop (libuv accepts
 * once each time the handle is reported readable). Under load a turn lasts tens of milliseconds,
 * so one handle accepts a few dozen connections a second and newcomers wait in the kernel's queue
 * for seconds while the players already in are served promptly. More handles on the same
 * listening socket take more per turn: each is its own descriptor of that one socket, and each
 * accepts on its own.
 *
 * Node has no call that duplicates a descriptor, but a descriptor sent to another process and
 * back arrives as a new one. A short-lived helper process does exactly that, once, at start.
 * Until its copies arrive, and if it cannot run, the server accepts through its own handle alone.
 *
 * `ready` settles once every copy accepts (or the helper gave up); `stop` closes the copies (the
 * server's own handle closes with the server).
 */
export function widenAccepts(
  server: net.Server,
  extra: number,
  backlog: number,
  log: Logger,
): { ready: Promise<number>; stop: () => void } {
  const listeners: net.Server[] = [];
  let listening = 0;
  let stopped = false;
  let helper: ChildProcess | undefined;
  let settle: (copies: number) => void = () => {};
  const ready = new Promise<number>((resolve) => (settle = resolve));
  const stop = () => {
    stopped = true;
    if (helper && helper.exitCode === null) helper.kill();
    for (const l of listeners) l.close();
    settle(listeners.length);
  };
  // Only a real listening socket can be copied: a cluster worker's shared-port stand-in cannot.
  const handle = (server as unknown as { _handle?: { fd?: number } })._handle;
  if (extra <= 0 || !handle || typeof handle.fd !== 'number' || handle.fd < 0) {
    settle(0);
    return { ready, stop };
  }

  const own = server as net.Server & {
    allowHalfOpen: boolean;
    noDelay: boolean;
    keepAlive: boolean;
    keepAliveInitialDelay: number;
    pauseOnConnect: boolean;
  };
  const forward = (socket: net.Socket) => server.emit('connection', socket);
  // A cluster worker's mark would make the helper a cluster worker too.
  const env = { ...process.env };
  delete env.NODE_UNIQUE_ID;
  try {
    helper = fork(__filename, [HELPER_FLAG], {
      env,
      stdio: ['ignore', 'ignore', 'inherit', 'ipc'],
      execArgv: [],
    });
  } catch (err) {
    log.warn('accepting through one handle', { error: (err as Error).message });
    settle(0);
    return { ready, stop };
  }
  helper.on('error', (err) => log.warn('accepting through one handle', { error: err.message }));
  helper.on('exit', () => settle(listeners.length));
  helper.on('message', (_msg, copy) => {
    if (!copy) return;
    // A socket accepted here must behave as one the server accepted itself.
    const l = net.createServer(
      {
        allowHalfOpen: own.allowHalfOpen,
        noDelay: own.noDelay,
        keepAlive: own.keepAlive,
        keepAliveInitialDelay: own.keepAliveInitialDelay,
        pauseOnConnect: own.pauseOnConnect,
      },
      forward,
    );
    listeners.push(l);
    if (stopped) return l.close();
    l.on('error', (err) => log.warn('extra accept handle failed', { error: err.message }));
    // Listening again sets the queue's length: keep the server's.
    l.listen(copy as net.Server, backlog, () => {
      if (++listening === extra) settle(extra);
    });
  });
  helper.send({ copies: extra }, handle as unknown as net.Server);
  return { ready, stop };
}

const HELPER_FLAG = '--hand-back-listening-socket';

// The helper: sends the socket it was given back as many times as asked, one after another (a
// process passes one descriptor at a time), then leaves. Listening with `on` keeps the channel,
// and so the helper, alive until the last copy is out.
if (require.main === module && process.argv.includes(HELPER_FLAG)) {
  let asked = false;
  process.on('message', (msg: { copies: number }, handle) => {
    if (asked || !handle) return;
    asked = true;
    let left = Math.max(0, Math.min(256, Math.floor(msg.copies)));
    const next = (err?: Error | null) => {
      if (err || left-- <= 0) return process.disconnect();
      process.send!({}, handle as net.Server, next);
    };
    next();
  });
}
