import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';

// The console is served by the game server under /console/; the build lands in dist/ beside the
// server's own output and is never committed.
export default defineConfig({
  root: fileURLToPath(new URL('.', import.meta.url)),
  base: '/console/',
  build: {
    outDir: fileURLToPath(new URL('../dist/console-ui', import.meta.url)),
    emptyOutDir: true,
    chunkSizeWarningLimit: 400,
  },
  logLevel: 'warn',
});
