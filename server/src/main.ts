import cluster from 'node:cluster';
import fs from 'node:fs';
import { EnvSettings, loadGameConfig, readEnv } from './config';
import { QuietLogger, jsonLogger } from './log';
import { startServer } from './server';

const log = new QuietLogger(jsonLogger(), {}, true);

function writePortFile(file: string, port: number): void {
  // Written whole and then renamed, so a reader never sees half a number.
  const tmp = `${file}.tmp`;
  fs.writeFileSync(tmp, `${port}\n`);
  fs.renameSync(tmp, file);
}

/**
 * Several workers on one machine: each is a whole server node on the shared port (each accepts
 * from the one listening socket), and the Redis adapter joins them as it joins nodes on different
 * machines. Connections are WebSocket from the first request, so no worker needs another's state.
 */
async function primary(env: EnvSettings): Promise<void> {
  if (!env.redisUrl)
    throw new Error('WORKERS above 1 needs REDIS_URL: an SQLite file serves one process');
  loadGameConfig(env.configFile);
  // Round-robin hands a worker one connection at a time and waits for its answer, which a busy
  // worker gives a turn of its loop later: newcomers queued in the primary for seconds. Each
  // worker accepts from the shared socket itself instead; a busy one takes fewer. Node's own
  // NODE_CLUSTER_SCHED_POLICY=rr still chooses round-robin.
  if (!process.env.NODE_CLUSTER_SCHED_POLICY) cluster.schedulingPolicy = cluster.SCHED_NONE;
  let stopping = false;
  let ready = 0;
  const fork = () => {
    const w = cluster.fork();
    w.on('message', (m: { ready?: { url: string; port: number } }) => {
      if (!m.ready || ++ready !== env.workers) return;
      if (env.portFile) writePortFile(env.portFile, m.ready.port);
      log.info(
        `ready: listening on ${m.ready.url}/socket.io/ (storage: redis, ${env.workers} workers)`,
      );
    });
  };
  for (let i = 0; i < env.workers; i++) fork();
  cluster.on('exit', (w, code, signal) => {
    if (stopping) {
      if (Object.keys(cluster.workers ?? {}).length === 0) process.exit(0);
      return;
    }
    log.error('worker ended; starting another', { worker: w.process.pid, exit: signal ?? code });
    fork();
  });
  const stop = (signal: string) => {
    if (stopping) return;
    stopping = true;
    log.info(`${signal}: stopping ${env.workers} workers`);
    for (const w of Object.values(cluster.workers ?? {})) w?.process.kill('SIGTERM');
    setTimeout(() => process.exit(1), 12000).unref();
  };
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

async function main(): Promise<void> {
  const env = readEnv();
  if (env.workers > 1 && cluster.isPrimary) return primary(env);
  const config = loadGameConfig(env.configFile);
  const server = await startServer({
    config,
    host: env.host,
    port: env.port,
    dataDir: env.dataDir,
    redisUrl: env.redisUrl,
    redisCluster: env.redisCluster,
    redisPrefix: env.redisPrefix,
    redisCommandTimeoutMs: env.redisCommandTimeoutMs,
    redisDurability: env.redisWaitReplicas
      ? { replicas: env.redisWaitReplicas, timeoutMs: env.redisWaitTimeoutMs }
      : undefined,
    remoteConfigFile: env.remoteConfigFile,
    tls: env.tlsCert && env.tlsKey ? { cert: env.tlsCert, key: env.tlsKey } : undefined,
    websocketOnly: cluster.isWorker,
    acceptHandles: env.acceptHandles,
    log,
  });
  if (cluster.isWorker) {
    process.send?.({ ready: { url: server.url, port: server.port } });
  } else {
    if (env.portFile) writePortFile(env.portFile, server.port);
    const where = env.redisUrl ? 'redis' : `sqlite in ${env.dataDir}`;
    log.info(`ready: listening on ${server.url}/socket.io/ (storage: ${where})`);
  }

  let stopping = false;
  const stop = (signal: string) => {
    if (stopping) return;
    stopping = true;
    log.info(`${signal}: shutting down`);
    const force = setTimeout(() => {
      log.error('shutdown took too long; exiting');
      process.exit(1);
    }, 10000);
    force.unref();
    server.close().then(
      () => {
        log.info('stopped');
        log.flush();
        process.exit(0);
      },
      (err: Error) => {
        log.error(`shutdown failed: ${err.message}`);
        process.exit(1);
      },
    );
  };
  // Every handler catches its own errors; anything that still escapes is a bug to log, and not a
  // reason to drop every connected player.
  process.on('unhandledRejection', (err) => {
    log.error(`unhandled rejection: ${(err as Error)?.stack ?? String(err)}`);
  });
  process.on('SIGTERM', () => stop('SIGTERM'));
  process.on('SIGINT', () => stop('SIGINT'));
}

main().catch((err: Error) => {
  log.error(`failed to start: ${err.message}`);
  process.exit(1);
});
