import fs from 'node:fs';
import { loadGameConfig, readEnv } from './config';
import { consoleLogger as log } from './log';
import { startServer } from './server';

async function main(): Promise<void> {
  const env = readEnv();
  const config = loadGameConfig(env.configFile);
  const server = await startServer({
    config,
    host: env.host,
    port: env.port,
    dataDir: env.dataDir,
    redisUrl: env.redisUrl,
    redisCluster: env.redisCluster,
    redisPrefix: env.redisPrefix,
    remoteConfigFile: env.remoteConfigFile,
    tls: env.tlsCert && env.tlsKey ? { cert: env.tlsCert, key: env.tlsKey } : undefined,
    log,
  });
  if (env.portFile) {
    // Written whole and then renamed, so a reader never sees half a number.
    const tmp = `${env.portFile}.tmp`;
    fs.writeFileSync(tmp, `${server.port}\n`);
    fs.renameSync(tmp, env.portFile);
  }
  const where = env.redisUrl ? 'redis' : `sqlite in ${env.dataDir}`;
  log.info(`ready: listening on ${server.url}/socket.io/ (storage: ${where})`);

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
