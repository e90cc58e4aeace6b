import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { describe, it } from 'node:test';
import { checkRemoteValue } from '../src/remote-config';
import { tempDir } from './helpers';

// One table of values for both sides: the game's test reads it too, against its own reader.
const ROOT = path.resolve(__dirname, '../../..');
interface Case {
  key: string;
  value: string | number | boolean;
  reads: boolean;
}
const TABLE: Case[] = JSON.parse(
  fs.readFileSync(path.join(ROOT, 'tests/data/remote-config-values.json'), 'utf8'),
).cases;

// The SDK's tool reads answers as the game does; scripts/test builds it before this suite.
const TOVREN = path.join(ROOT, process.env.BUILD_DIR || 'build', 'bin', 'tovren');
const noTool = fs.existsSync(TOVREN) ? false : `no ${TOVREN} (scripts/build makes it)`;

function served(c: Case): string | null {
  try {
    return checkRemoteValue(c.key, c.value);
  } catch {
    return null;
  }
}

/** What the game makes of each answer: the record it builds and the keys it refuses. */
function gameReads(answers: Record<string, unknown>[]): { read: any; refused: any }[] {
  const dir = tempDir('answers');
  const files = answers.map((a, i) => {
    const file = path.join(dir, `${i}.json`);
    fs.writeFileSync(file, JSON.stringify(a));
    return file;
  });
  const out = execFileSync(TOVREN, ['remote-config', ...files], { encoding: 'utf8' });
  return out
    .trim()
    .split('\n')
    .map((l) => JSON.parse(l));
}

describe('remote values the game can read', () => {
  it('are exactly the ones the server accepts', () => {
    assert.deepEqual(
      TABLE.map((c) => ({ ...c, reads: served(c) !== null })),
      TABLE,
    );
  });

  it(
    "agree with the game's own reader, and what is served reads as what was set",
    { skip: noTool },
    () => {
      const raw = gameReads(TABLE.map((c) => ({ [c.key]: c.value })));
      assert.deepEqual(
        TABLE.map((c, i) => ({ ...c, reads: !(c.key in raw[i].refused) })),
        TABLE.map((c) => ({ ...c, reads: served(c) !== null })),
      );
      const accepted = TABLE.filter((c) => served(c) !== null);
      const after = gameReads(accepted.map((c) => ({ [c.key]: served(c) })));
      assert.deepEqual(
        accepted.map((c, i) => [c.value, after[i].refused, after[i].read[c.key]]),
        accepted.map((c) => [c.value, {}, raw[TABLE.indexOf(c)].read[c.key]]),
      );
    },
  );
});
