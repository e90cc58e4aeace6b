import calculateSlot = require('cluster-key-slot');
import type { Cluster, Redis } from 'ioredis';
import { NotReplicated } from './types';

/**
 * Confirms answered writes with their master's replicas, in groups. WAIT counts the replicas that
 * hold every write its connection made before it, and blocks that connection meanwhile: one WAIT
 * per write would queue every write behind the previous one's round trip to a replica. So the
 * writes of a node answered within one turn of the loop share one WAIT, sent on the connection
 * they used, after their answers (so it covers them); writes answered while it is out share the
 * next.
 */
export class ReplicaWait {
  private readonly open = new Map<string, Promise<number>>();

  constructor(
    private readonly client: Redis | Cluster,
    private readonly replicas: number,
    private readonly timeoutMs: number,
  ) {}

  /** The node that holds the key's slot now (one for a single Redis). */
  private nodeOf(key: string): string {
    if (!this.client.isCluster) return '';
    const slot = calculateSlot(key);
    return (this.client as Cluster).slots[slot]?.[0] ?? `slot:${slot}`;
  }

  /** Resolves once enough replicas hold every write answered on the key's node before the call. */
  async confirm(key: string): Promise<void> {
    const node = this.nodeOf(key);
    let batch = this.open.get(node);
    if (!batch) {
      batch = new Promise<number>((resolve, reject) => {
        setImmediate(() => {
          this.open.delete(node);
          // The read takes the pipeline to the key's node; had the slot moved, it answers MOVED
          // and the WAIT, run elsewhere, says nothing about the write.
          const p = this.client.pipeline().exists(key).wait(this.replicas, this.timeoutMs);
          p.exec().then((res) => {
            const [routed, waited] = res ?? [];
            if (!routed || !waited) return reject(new Error('the wait lost its answers'));
            if (routed[0]) return resolve(0);
            if (waited[0]) return reject(waited[0]);
            resolve(Number(waited[1]));
          }, reject);
        });
      });
      this.open.set(node, batch);
    }
    const got = await batch;
    if (got < this.replicas) throw new NotReplicated(this.replicas, got);
  }
}
