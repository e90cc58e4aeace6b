// What the level-set tests share: the shipped levels, the rules module and the simulator.
import { execFile } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { LevelRules } from '../src/levels/rules';

export const SHIPPED = path.resolve(__dirname, '../../../assets/Resources/Prefab/Level');
export const shipped = (n: number) =>
  JSON.parse(
    fs.readFileSync(path.join(SHIPPED, `Level ${String(n).padStart(3, '0')}.json`), 'utf8'),
  );
export const noModule = new LevelRules().available()
  ? false
  : 'the level rules module is not built (scripts/web levelrules)';

// The simulator plays a place of the served set as the game does at start; scripts/build makes it.
export const SIM = path.resolve(
  __dirname,
  '../../..',
  process.env.BUILD_DIR || 'build',
  'bin',
  'towerhero-sim',
);
export const noSim = fs.existsSync(SIM) ? false : `no ${SIM} (scripts/build makes it)`;

export function simulate(
  url: string,
  index: number,
  drops: string,
  dataDir: string,
  appId = 1,
): Promise<any> {
  return new Promise((resolve, reject) => {
    execFile(
      SIM,
      [
        ...['--server', url, '--app-id', String(appId), '--index', String(index)],
        ...['--drops', drops],
        ...['--data-dir', dataDir],
      ],
      (err, stdout, stderr) => {
        if (err) reject(new Error(`${err.message}: ${stderr}`));
        else resolve(JSON.parse(stdout));
      },
    );
  });
}

/** One tower of one enemy: won with 10 against `hp` below 10, lost above. */
export const duel = (hp: number) => ({
  playerHP: 10,
  towers: [
    { player: true, floorsList: [{}] },
    { floorsList: [{ princess: true, ListEnemy: [{ HP: hp }] }] },
  ],
});
