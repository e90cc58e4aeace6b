import fs from 'node:fs';
import { type Browser, chromium } from 'playwright-core';

/** Debian's Chromium, installed by scripts/test; run directly without it, the test is skipped. */
export const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
export const noBrowser = fs.existsSync(CHROMIUM) ? false : `no Chromium at ${CHROMIUM}`;

export function launch(): Promise<Browser> {
  // Chromium's sandbox refuses to start as root; everyone else keeps it.
  const asRoot = process.getuid?.() === 0;
  return chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: asRoot ? ['--no-sandbox'] : [],
  });
}
