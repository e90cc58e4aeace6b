import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { tempDir } from './helpers';
import { noBrowser } from './console-browser.helpers';
import { ROOT, gameServerAndBrowser, noBuild, openGame } from './play-browser.helpers';

// The desktop build draws the same scenes off screen (scripts/test builds it before this suite).
const DESKTOP = path.resolve(ROOT, process.env.BUILD_DIR || 'build', 'bin/towerhero');
const noDesktop = fs.existsSync(DESKTOP)
  ? false
  : `no desktop build at ${DESKTOP} (run scripts/build)`;

// Text where the window puts it: the splash's labels drawn by the page and by the desktop build
// at one size, and the box of white letters each covers compared.
describe('text in the browser', { skip: noBrowser || noBuild || noDesktop }, () => {
  const game = gameServerAndBrowser();

  it("sits where the desktop's does", async () => {
    const shot = path.join(tempDir('text'), 'splash.png');
    execFileSync(DESKTOP, ['--screenshot', shot, '--scene', 'Splash', '--size', '1080x1920'], {
      stdio: 'ignore',
    });
    // 540x960 at a ratio of 2: the page's canvas is the desktop's 1080x1920.
    const context = await game.browser.newContext({
      viewport: { width: 540, height: 960 },
      deviceScaleFactor: 2,
    });
    try {
      // Sounds that never come hold the splash for its whole time.
      await context.route('**/sound-*.mp3', () => {});
      const { page } = await openGame(context, game.server);
      const labels = [
        { what: 'the title', rows: [730, 910] },
        { what: '"Loading…"', rows: [1480, 1600] },
      ];
      const boxes = await page.evaluate(
        async ({ png, labels }) => {
          // Rows and columns of the white letters within a band across the picture.
          const box = (g: any, [y0, y1]: number[]) => {
            const w = g.canvas.width;
            const d = g.getImageData(0, y0, w, y1 - y0).data;
            let top = -1,
              bottom = -1,
              left = w,
              right = -1;
            for (let y = 0; y < y1 - y0; y++)
              for (let x = 0; x < w; x++) {
                const i = 4 * (y * w + x);
                if (d[i] > 230 && d[i + 1] > 230 && d[i + 2] > 230) {
                  if (top < 0) top = y0 + y;
                  bottom = y0 + y;
                  left = Math.min(left, x);
                  right = Math.max(right, x);
                }
              }
            return { top, bottom, left, right };
          };
          const g = globalThis as any;
          const img = new g.Image();
          img.src = 'data:image/png;base64,' + png;
          await img.decode();
          const desktop = g.document.createElement('canvas');
          desktop.width = img.width;
          desktop.height = img.height;
          const dc = desktop.getContext('2d');
          dc.drawImage(img, 0, 0);
          const game = g.document.getElementById('game');
          return {
            size: [game.width, game.height],
            scene: g.towerhero.state().scene,
            pairs: labels.map((l: any) => ({
              desktop: box(dc, l.rows),
              browser: box(game.getContext('2d'), l.rows),
            })),
          };
        },
        { png: fs.readFileSync(shot).toString('base64'), labels },
      );
      assert.deepEqual(boxes.size, [1080, 1920]);
      assert.equal(boxes.scene, 'Splash');
      boxes.pairs.forEach(({ desktop, browser }, i) => {
        const what = labels[i].what;
        assert.ok(desktop.top > 0 && browser.top > 0, `${what} drawn in both`);
        // Rasterisers differ by a pixel here and there; the fault was about a tenth of the size.
        assert.ok(
          Math.abs(browser.top - desktop.top) <= 2,
          `${what}: top ${browser.top} against ${desktop.top}`,
        );
        assert.ok(
          Math.abs(browser.bottom - desktop.bottom) <= 2,
          `${what}: bottom ${browser.bottom} against ${desktop.bottom}`,
        );
      });
    } finally {
      await context.close();
    }
  });
});
