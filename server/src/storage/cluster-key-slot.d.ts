declare module 'cluster-key-slot' {
  /** The Redis Cluster hash slot of a key (its hash tag's, when it has one). */
  function calculateSlot(key: string | Buffer): number;
  export = calculateSlot;
}
