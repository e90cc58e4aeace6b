import assert from 'node:assert/strict';
import net from 'node:net';
import { describe, it } from 'node:test';
import { coalesceWrites } from '../src/coalesce';

/** A connected pair on loopback: the server's side, whose writes are counted, and the peer's. */
async function pair() {
  const server = net.createServer();
  await new Promise<void>((r) => server.listen(0, '127.0.0.1', r));
  const port = (server.address() as net.AddressInfo).port;
  const accepted = new Promise<net.Socket>((r) => server.once('connection', r));
  const peer = net.connect(port, '127.0.0.1');
  const raw = await accepted;
  server.close();
  const writes: string[][] = [];
  const socket = raw as net.Socket & {
    _write(c: Buffer, e: string, cb: () => void): void;
    _writev(c: { chunk: Buffer }[], cb: () => void): void;
  };
  const write = socket._write.bind(socket);
  const writev = socket._writev.bind(socket);
  socket._write = (c, e, cb) => (writes.push([String(c)]), write(c, e, cb));
  socket._writev = (c, cb) => (writes.push(c.map((x) => String(x.chunk))), writev(c, cb));
  let received = '';
  peer.on('data', (d) => (received += d));
  return { raw, writes, received: () => received, end: () => (peer.destroy(), raw.destroy()) };
}

const turn = () => new Promise((r) => setImmediate(r));

describe('writes of one turn leave together', () => {
  for (const transport of ['websocket', 'polling']) {
    it(`sends what one turn queued in order, as one write on a WebSocket (${transport})`, async () => {
      const p = await pair();
      const queue: string[] = [];
      const conn = {
        transport: { name: transport, socket: { _socket: p.raw } },
        // Like Engine.IO's: one write per queued frame.
        flush: () => {
          for (const r of queue.splice(0)) p.raw.write(r);
        },
      };
      coalesceWrites(conn);
      for (const r of ['a', 'b', 'c']) {
        queue.push(r);
        conn.flush();
      }
      await turn();
      queue.push('d');
      conn.flush();
      await turn();
      await new Promise((r) => setTimeout(r, 50));
      assert.equal(p.received(), 'abcd');
      assert.deepEqual(p.writes.flat(), ['a', 'b', 'c', 'd']);
      // Only a WebSocket's socket is the player's own: a polling request's is left as it is.
      if (transport === 'websocket') assert.deepEqual(p.writes, [['a', 'b', 'c'], ['d']]);
      p.end();
    });
  }
});
