import fs from 'node:fs';
import http from 'node:http';
import https from 'node:https';
import type { AddressInfo } from 'node:net';
import path from 'node:path';
import { createAdapter } from '@socket.io/redis-adapter';
import type { Cluster, Redis } from 'ioredis';
import { Server } from 'socket.io';
import { type GameConfig, appServed } from './config';
import { widenAccepts } from './accept';
import { addressRule, isProxyPeer } from './address';
import { coalesceWrites } from './coalesce';
import { ConnectionGuard, descriptorLimit, openDescriptors } from './connections';
import { openConsole } from './console';
import { DEFAULT_WEB_DIR, PlayFiles } from './play';
import { Game } from './game';
import type { Logger } from './log';
import { LoopMonitor } from './metrics';
import { RemoteConfigSource } from './remote-config';
import { Durability, RedisStorage } from './storage/redis';
import { createRedisClient } from './storage/redis-client';
import { SqliteStorage } from './storage/sqlite';
import { Storage, withDeadline } from './storage/types';

const PURGE_INTERVAL_MS = 3600000;
/** A health check is answered within a second, whatever the store does meanwhile. */
const HEALTH_DEADLINE_MS = 800;
const STATS_LOG_INTERVAL_MS = 60000;
const LISTEN_BACKLOG = 8192;
/** A loaded turn of the loop lasts up to ~50 ms; 32 handles then still take 600 newcomers a second. */
export const DEFAULT_ACCEPT_HANDLES = 32;

export interface ServerOptions {
  config: GameConfig;
  host: string;
  port: number;
  /** Embedded engine's folder; ignored when `redisUrl` is set. */
  dataDir?: string;
  /** Use this storage instead of opening one (tests). */
  storage?: Storage;
  /** One URL; with `redisCluster`, a comma-separated list of seed nodes of the cluster. */
  redisUrl?: string;
  redisCluster?: boolean;
  redisPrefix?: string;
  /** How long a Redis command may go unanswered; see `createRedisClient`. */
  redisCommandTimeoutMs?: number;
  /** Replicas that must hold a game write before it is answered; unset: none. */
  redisDurability?: Durability;
  remoteConfigFile: string;
  tls?: { cert: string; key: string };
  /** Refuse HTTP long-polling: a worker behind a shared port cannot see another's polling session. */
  websocketOnly?: boolean;
  log: Logger;
  clock?: () => number;
  /**
   * Extra descriptors of the listening socket, each accepting on its own (see `widenAccepts`);
   * 0 accepts through the server's handle alone.
   */
  acceptHandles?: number;
  /** How often refusals of load are summed up in the log (tests shorten it). */
  dropSummaryMs?: number;
  /** How often a node settles its players' spending through a shared store (tests lengthen it). */
  rateShareMs?: number;
  /** The studio console's password; when unset, one is generated and kept in `dataDir`. */
  consoleToken?: string;
  /** How often the load figures go to the log (tests shorten it). */
  loadLogMs?: number;
}

export interface RunningServer {
  url: string;
  port: number;
  storage: Storage;
  game: Game;
  close(): Promise<void>;
}

function sendJson(
  res: http.ServerResponse,
  status: number,
  body: unknown,
  head: boolean,
  headers: Record<string, string> = {},
) {
  const text = JSON.stringify(body);
  res.writeHead(status, {
    'Content-Type': 'application/json; charset=utf-8',
    'Content-Length': Buffer.byteLength(text),
    'Cache-Control': 'no-store',
    ...headers,
  });
  res.end(head ? undefined : text);
}

export async function startServer(opts: ServerOptions): Promise<RunningServer> {
  const clock = opts.clock ?? Date.now;
  const log = opts.log;
  const redisClients: (Redis | Cluster)[] = [];
  const redisClient = (role: 'store' | 'pubsub' = 'store') => {
    const client = createRedisClient({
      url: opts.redisUrl!,
      cluster: opts.redisCluster,
      role,
      commandTimeoutMs: opts.redisCommandTimeoutMs,
    });
    // The URL may carry a password: report the failure, never the address.
    client.on('error', (err) => log.error('redis error', { error: err.message }));
    redisClients.push(client);
    return client;
  };

  let storage: Storage;
  if (opts.storage) {
    storage = opts.storage;
  } else if (opts.redisUrl) {
    const client = redisClient();
    await client.connect();
    storage = new RedisStorage(client, opts.redisPrefix ?? 'th:', opts.redisDurability);
  } else {
    const dir = opts.dataDir!;
    storage = new SqliteStorage(path.join(dir, 'towerhero.sqlite'));
  }

  const loop = new LoopMonitor();
  // io and guard are made below, before the server listens.
  const stats = () => ({
    storage: storage.kind,
    connections: io.engine.clientsCount,
    sockets: guard.figures(),
    ...loop.snapshot(),
  });
  const remote = new RemoteConfigSource(opts.remoteConfigFile, log);
  const studio = await openConsole({
    storage,
    config: opts.config,
    dataDir: opts.dataDir,
    redis: opts.redisUrl ? redisClient() : undefined,
    redisPrefix: opts.redisPrefix,
    token: opts.consoleToken ?? process.env.CONSOLE_TOKEN,
    secure: Boolean(opts.tls),
    fileValues: () => remote.current(),
    log,
    clock,
  });
  const play = new PlayFiles(process.env.WEB_DIR || DEFAULT_WEB_DIR);
  const onRequest = (req: http.IncomingMessage, res: http.ServerResponse) => {
    const head = req.method === 'HEAD';
    let url: URL;
    try {
      url = new URL(req.url ?? '/', 'http://localhost');
    } catch {
      return sendJson(res, 400, { error: 'bad request' }, head);
    }
    if (studio.handle(req, res, url)) return;
    if (play.handle(req, res, url)) return;
    if (req.method !== 'GET' && !head) {
      res.setHeader('Allow', 'GET, HEAD');
      return sendJson(res, 405, { error: 'method not allowed' }, head);
    }
    // The game's session token, when it has one, places its player in experiments; it is read
    // like any token, and one that is no good gets the published answer.
    const playerToken = req.headers['x-player-token'];
    const token = typeof playerToken === 'string' ? playerToken : undefined;
    if (url.pathname === '/remote-config') {
      studio.remoteConfig(token).then(
        (values) => sendJson(res, 200, values, head),
        () => sendJson(res, 503, { error: 'storage unavailable' }, head),
      );
      return;
    }
    if (url.pathname === '/levels') {
      const app = url.searchParams.get('appId') ?? '';
      if (!/^-?\d{1,10}$/.test(app) || !appServed(opts.config, Number(app))) {
        return sendJson(res, 400, { error: '"appId" must be an app this server serves' }, head);
      }
      studio.levelSet(Number(app), token).then(
        (set) => {
          // An unchanged set costs the game one small answer.
          const tag = { ETag: set.etag, 'Cache-Control': 'no-cache' };
          if (req.headers['if-none-match'] === set.etag) {
            res.writeHead(304, tag);
            return res.end();
          }
          sendJson(res, 200, { version: set.version, levels: set.levels }, head, tag);
        },
        () => sendJson(res, 503, { error: 'storage unavailable' }, head),
      );
      return;
    }
    if (url.pathname === '/stats') {
      let figures: ReturnType<typeof stats>;
      try {
        figures = stats();
      } catch (err) {
        log.error('figures not gathered', { error: (err as Error).message });
        return sendJson(res, 503, { error: 'figures unavailable' }, head);
      }
      return sendJson(res, 200, figures, head);
    }
    if (url.pathname === '/healthz') {
      withDeadline(storage.ping(), HEALTH_DEADLINE_MS)
        .then(() => sendJson(res, 200, { status: 'ok', storage: storage.kind }, head))
        .catch(() => sendJson(res, 503, { status: 'unavailable', storage: storage.kind }, head));
      return;
    }
    sendJson(res, 404, { error: 'not found' }, head);
  };
  const limits = opts.config.limits;
  const httpServer = opts.tls
    ? https.createServer(
        {
          cert: fs.readFileSync(opts.tls.cert),
          key: fs.readFileSync(opts.tls.key),
          handshakeTimeout: limits.sessionStartTimeoutMs,
        },
        onRequest,
      )
    : http.createServer(onRequest);

  // What the process holds now (store, console, logs) stays; the extra accept handles are yet to
  // come, and a reserve is kept for files, reconnects and whatever a request needs.
  const acceptHandles = opts.acceptHandles ?? DEFAULT_ACCEPT_HANDLES;
  const fdLimit = descriptorLimit();
  const maxOpen =
    fdLimit === undefined
      ? Infinity
      : Math.max(
          1,
          fdLimit - (openDescriptors() ?? 0) - acceptHandles - limits.reservedDescriptors,
        );
  if (fdLimit !== undefined && maxOpen < 1000) {
    log.warn('few descriptors: raise the limit (ulimit -n) to serve more players', {
      descriptorLimit: fdLimit,
      maxConnections: maxOpen,
    });
  }
  const proxies = addressRule(opts.config.abuseLimits);
  const guard = new ConnectionGuard(
    {
      perAddress: limits.connectionsPerAddress,
      // A proxy's connections are its clients'; they are capped where the proxy is.
      uncapped: (address) => isProxyPeer(address, proxies),
      sessionStartMs: limits.sessionStartTimeoutMs,
      maxOpen,
      descriptorLimit: fdLimit,
    },
    log,
  );

  const io = new Server(httpServer, {
    path: '/socket.io/',
    serveClient: false,
    maxHttpBufferSize: opts.config.limits.maxPayloadBytes,
    transports: opts.websocketOnly ? ['websocket'] : ['polling', 'websocket'],
    // Browsers are not clients of this server.
    cors: undefined,
  });
  // After Socket.IO, which takes the server's request listeners for the paths it leaves alone:
  // the guard must see its requests too.
  guard.attach(httpServer, opts.tls ? 'secureConnection' : 'connection');
  io.engine.on('connection', (conn) => {
    coalesceWrites(conn);
    guard.awaitSession(conn);
  });
  let subscriber: Redis | Cluster | undefined;
  if (opts.redisUrl) {
    const pub = redisClient('pubsub');
    const sub = pub.duplicate();
    subscriber = sub;
    sub.on('error', (err) => log.error('redis error', { error: err.message }));
    redisClients.push(sub);
    await Promise.all([pub.status === 'wait' ? pub.connect() : null, sub.connect()]);
    // Nodes sharing a prefix form one cluster; other prefixes on the same Redis stay apart.
    io.adapter(createAdapter(pub, sub, { key: `${opts.redisPrefix ?? 'th:'}socket.io` }));
  }

  // Handshakes are timed from the TCP accept, which is where a busy node makes a newcomer wait.
  const accepted = new WeakMap<object, number>();
  httpServer.on('connection', (s) => accepted.set(s, performance.now()));
  // Over TLS the request sits on the TLS socket: timed from the end of the TLS handshake.
  httpServer.on('secureConnection', (s) => accepted.set(s, performance.now()));
  const game = new Game({
    config: opts.config,
    storage: studio.storage,
    log,
    clock,
    acceptedAt: (socket) => accepted.get(socket.request.socket),
    onHandshake: (ms) => loop.handshake(ms),
    onSession: (socket) => guard.sessionStarted(socket.conn),
    dropSummaryMs: opts.dropSummaryMs,
    rateShareMs: opts.rateShareMs,
  });
  game.attach(io);

  const purge = () =>
    storage.purge(game.liveSeasons(), clock()).catch((err: Error) => {
      log.error('purge failed', { error: err.message });
    });
  await purge();
  const timer = setInterval(purge, PURGE_INTERVAL_MS);
  timer.unref();
  const report = setInterval(() => {
    try {
      const s = stats();
      log.info('load', {
        connections: s.connections,
        eventLoopDelayMs: s.eventLoopDelay.lastWindow,
        memoryMB: s.memoryMB,
        sockets: s.sockets,
      });
    } catch (err) {
      log.error('figures not gathered', { error: (err as Error).message });
    }
  }, opts.loadLogMs ?? STATS_LOG_INTERVAL_MS);
  report.unref();

  await new Promise<void>((resolve, reject) => {
    httpServer.once('error', reject);
    // Node's default accept queue (511) overflows when a thousand players connect within a second
    // while the loop is busy; the kernel then drops their SYNs and they retry seconds later. The
    // kernel caps this at net.core.somaxconn.
    httpServer.listen({ port: opts.port, host: opts.host, backlog: LISTEN_BACKLOG }, () => {
      httpServer.off('error', reject);
      resolve();
    });
  });
  const accepts = widenAccepts(httpServer, acceptHandles, LISTEN_BACKLOG, log);
  const port = (httpServer.address() as AddressInfo).port;
  const scheme = opts.tls ? 'https' : 'http';
  const host = opts.host.includes(':') ? `[${opts.host}]` : opts.host;

  let closing: Promise<void> | undefined;
  const close = () =>
    (closing ??= (async () => {
      clearInterval(timer);
      clearInterval(report);
      accepts.stop();
      game.close();
      loop.stop();
      // Closes every client connection and the HTTP server.
      await new Promise<void>((resolve) => io.close(() => resolve()));
      await studio.close();
      // The adapter unsubscribes without waiting for the answers; on a cluster, quitting under them
      // would reject them with nobody to catch it. A moment is plenty on loopback or a LAN.
      if (subscriber) await new Promise((resolve) => setTimeout(resolve, 100));
      if (!opts.storage) await storage.close();
      await Promise.all(redisClients.map((c) => c.quit().catch(() => c.disconnect())));
    })());

  return { url: `${scheme}://${host}:${port}`, port, storage, game, close };
}
