import { z } from 'zod';
import type { GameConfig } from './config';
import { makeSchemas, replySchemas } from './protocol';

/** A JSON Schema document (draft 2020-12). */
export type JsonSchema = Record<string, unknown>;

/**
 * The protocol as JSON Schema, by event: what a client may send as this configuration reads it,
 * and what the server sends. Checks the zod schemas cannot carry over (a finite number, a
 * reserved key) are left out, so the JSON Schema is at most as strict as the server.
 */
export function protocolJsonSchemas(cfg: GameConfig): {
  client: Record<string, JsonSchema>;
  server: Record<string, JsonSchema>;
} {
  const convert = (schemas: Record<string, z.ZodType>, io: 'input' | 'output') =>
    Object.fromEntries(
      Object.entries(schemas).map(([event, schema]) => [
        event,
        z.toJSONSchema(schema, { io }) as JsonSchema,
      ]),
    );
  return { client: convert(makeSchemas(cfg), 'input'), server: convert(replySchemas, 'output') };
}
