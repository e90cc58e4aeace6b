/**
 * The contract between the game server and the SDK's records, checked both ways:
 *
 *   node dist/test/protocol-contract.js TOVREN_TOOL
 *
 * Every record the client sends (`tovren protocol records` writes each with sample values in
 * every field and again with every optional field absent) must pass the server's JSON Schema for
 * its event and carry exactly the fields the schema names; every record the server sends, built
 * by the server's own builders, must be read by the client's record for its event and written
 * back unchanged (a field the client does not know would be lost on the way). An event either
 * side has and the other has not fails. Prints one line per problem; exit 1 when there is any.
 */
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { isDeepStrictEqual } from 'node:util';
import Ajv2020 from 'ajv/dist/2020';
import { parseGameConfig } from '../src/config';
import { Events, Outgoing, ServerEvent, out, replySchemas, userInfo } from '../src/protocol';
import { JsonSchema, protocolJsonSchemas } from '../src/protocol-schema';

const me = userInfo('0f3a', 2, 'FR', { score: '120', name: 'Ann' });
const other = userInfo('9c21', 3, null, null);

/** One record of each event the server sends, as the server builds it. */
export const replySamples: { [E in ServerEvent]: Outgoing<E> } = {
  [Events.INIT_SESSION]: out.initSession('tok_43', me),
  [Events.GAME_SESSION]: out.gameSession('5be1'),
  [Events.LEADER_BOARD]: out.leaderBoard([me, other], 7),
  [Events.MY_RANK]: out.myRank([other, me], 7),
  [Events.RANGE_BOARD]: out.rangeBoard([me], 7, 10, 1),
  [Events.RANK_NOTIFY]: out.rankNotify(2, 3, other, me, 3, 2, 7),
  [Events.UPDATE_RANK]: out.updateRank('0f3a', 2, 40, 7),
  [Events.USER_INFO]: out.userInfo(null, '9c21'),
  [Events.SERVER_ERROR]: out.serverError('my_rank', 'rate_limited', 'rate limit exceeded'),
};

interface ClientDump {
  client: Record<string, unknown[]>;
  server: string[];
}

function sameEvents(what: string, server: string[], client: string[], problems: string[]) {
  for (const e of server)
    if (!client.includes(e)) problems.push(`${what} "${e}": no record in the SDK`);
  for (const e of client)
    if (!server.includes(e)) problems.push(`${what} "${e}": not in the server's protocol`);
}

/** The field names an object schema lists, or null for a map (any key). */
function fieldsOf(schema: JsonSchema): string[] | null {
  const props = schema.properties as Record<string, unknown> | undefined;
  return props ? Object.keys(props) : null;
}

export function checkContract(tool: string): string[] {
  const problems: string[] = [];
  const schemas = protocolJsonSchemas(parseGameConfig({ leaderboards: [] }));
  const ajv = new Ajv2020({ allErrors: true, strict: false });

  const dump = JSON.parse(
    execFileSync(tool, ['protocol', 'records'], { encoding: 'utf8' }),
  ) as ClientDump;
  sameEvents('client event', Object.keys(schemas.client), Object.keys(dump.client), problems);
  for (const [event, samples] of Object.entries(dump.client)) {
    const schema = schemas.client[event];
    if (!schema) continue;
    const validate = ajv.compile(schema);
    const fields = fieldsOf(schema);
    for (const sample of samples) {
      if (!validate(sample)) {
        problems.push(
          `client event "${event}": ${JSON.stringify(sample)} fails the server's schema: ${ajv.errorsText(validate.errors)}`,
        );
      }
      if (fields === null || sample === null || typeof sample !== 'object') continue;
      const keys = Object.keys(sample);
      for (const k of keys)
        if (!fields.includes(k))
          problems.push(`client event "${event}": field "${k}" is not in the server's schema`);
      for (const k of fields)
        if (!keys.includes(k))
          problems.push(`client event "${event}": the SDK's record has no field "${k}"`);
    }
  }

  sameEvents('server event', Object.keys(schemas.server), dump.server, problems);
  for (const [event, sample] of Object.entries(replySamples)) {
    const parsed = replySchemas[event as ServerEvent].safeParse(sample);
    if (!parsed.success)
      problems.push(`server event "${event}": the server's own sample fails its schema`);
  }
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'th-contract-'));
  try {
    const file = path.join(dir, 'samples.json');
    fs.writeFileSync(file, JSON.stringify(replySamples));
    const read = JSON.parse(
      execFileSync(tool, ['protocol', 'read', file], { encoding: 'utf8' }),
    ) as Record<string, unknown>;
    for (const [event, sample] of Object.entries(replySamples)) {
      if (!dump.server.includes(event)) continue;
      const back = read[event];
      if (!isDeepStrictEqual(back, sample)) {
        problems.push(
          `server event "${event}": the SDK read ${JSON.stringify(sample)} as ${JSON.stringify(back)}`,
        );
      }
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
  return problems;
}

if (require.main === module) {
  const tool = process.argv[2];
  if (!tool) {
    console.error('usage: node dist/test/protocol-contract.js TOVREN_TOOL');
    process.exit(2);
  }
  const problems = checkContract(tool);
  for (const p of problems) console.log(p);
  console.log(
    problems.length === 0
      ? 'protocol contract: client and server agree'
      : `protocol contract: ${problems.length} problem(s)`,
  );
  process.exit(problems.length === 0 ? 0 : 1);
}
