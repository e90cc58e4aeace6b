import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, describe, it } from 'node:test';
import { LevelRules } from '../src/levels/rules';
import { ID } from '../src/levels/set';

const ROOT = path.resolve(__dirname, '../../..');
const SHIPPED = path.join(ROOT, 'assets/Resources/Prefab/Level');
const rules = new LevelRules();
const skip = rules.available()
  ? false
  : 'the level rules module is not built (scripts/web levelrules)';

describe('the level rules from the WebAssembly module', { skip }, () => {
  after(() => rules.close());

  it('wins every shipped level on the checked screens', async () => {
    const files = fs.readdirSync(SHIPPED).filter((f) => f.endsWith('.json'));
    assert.ok(files.length > 0);
    for (const f of files) {
      const v = await rules.check(fs.readFileSync(path.join(SHIPPED, f), 'utf8'), f);
      assert.equal(v.publishable, true, `${f}: ${v.reason}`);
      assert.ok(v.solution?.drops && /^\d+:\d+(,\d+:\d+)*$/.test(v.solution.drops), f);
      assert.ok(v.difficulty && v.difficulty.score >= 1 && v.difficulty.score <= 10, f);
    }
    assert.equal(rules.screens, '1080x1920,1080x2400,1536x2048');
  });

  it('names why an unfit level is refused, with the bounded loader of the shipped files', async () => {
    const cases: [string, string, boolean, RegExp][] = [
      ['cut short', '{"playerHP": 10, "towers": [', false, /not valid JSON/],
      ['nested 100,000 deep', '['.repeat(100000), false, /nested deeper/],
      [
        'past the size limit',
        `{"playerHP": 10, "towers": [], "x": "${'a'.repeat(1 << 20)}"}`,
        false,
        /larger than/,
      ],
      [
        'enemy kind out of range',
        '{"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 3, "enemiesPrefab": 40}]}]}]}',
        true,
        /names no enemy/,
      ],
      [
        'a bonus room it cannot lay out',
        '{"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"levelBonusChest": true, "ListEnemy": [{"HP": 3}, {"HP": 4}]}]}]}',
        true,
        /no layout for 3 bonus chests and 2 occupants/,
      ],
      [
        'too strong to beat',
        '{"playerHP": 10, "towers": [{"player": true, "floorsList": [{}]}, {"floorsList": [{"princess": true, "ListEnemy": [{"HP": 30}]}]}]}',
        true,
        /no winning drop list/,
      ],
    ];
    for (const [what, text, loaded, reason] of cases) {
      const v = await rules.check(text, 'Level 009');
      assert.equal(v.loaded, loaded, `${what}: ${JSON.stringify(v)}`);
      assert.equal(v.publishable, false, what);
      assert.match(v.reason ?? '', reason, what);
    }
  });

  it('takes the level ids the game takes', async () => {
    const ids = [
      'Level 001',
      'bonus-2',
      'a.b_c',
      'x'.repeat(64),
      '',
      'x'.repeat(65),
      '../x',
      'a\nb',
      'é',
      'a/b',
      'a:b',
    ];
    for (const id of ids) assert.equal(ID.test(id), await rules.validId(id), JSON.stringify(id));
  });
});
