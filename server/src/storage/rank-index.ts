/**
 * An order-statistic treap over (sort key, user id): every operation a board needs (insert, remove,
 * rank of an entry, entries by rank, how many lie below a key) costs O(log N) expected, whatever
 * the board's size. Ties on the key are broken by user id in code-unit order, which for the ASCII
 * ids the server issues is the byte order SQLite and Redis use.
 */

class TreapNode {
  left: TreapNode | null = null;
  right: TreapNode | null = null;
  size = 1;
  readonly priority = Math.random();

  constructor(
    readonly key: number,
    readonly id: string,
  ) {}
}

function sizeOf(n: TreapNode | null): number {
  return n === null ? 0 : n.size;
}

function fix(n: TreapNode): TreapNode {
  n.size = 1 + sizeOf(n.left) + sizeOf(n.right);
  return n;
}

function compare(key: number, id: string, n: TreapNode): number {
  if (key !== n.key) return key < n.key ? -1 : 1;
  return id === n.id ? 0 : id < n.id ? -1 : 1;
}

/** Splits `t` into the entries before (key, id) and those at or after it. */
function split(t: TreapNode | null, key: number, id: string): [TreapNode | null, TreapNode | null] {
  if (t === null) return [null, null];
  if (compare(key, id, t) > 0) {
    const [l, r] = split(t.right, key, id);
    t.right = l;
    return [fix(t), r];
  }
  const [l, r] = split(t.left, key, id);
  t.left = r;
  return [l, fix(t)];
}

function merge(a: TreapNode | null, b: TreapNode | null): TreapNode | null {
  if (a === null) return b;
  if (b === null) return a;
  if (a.priority > b.priority) {
    a.right = merge(a.right, b);
    return fix(a);
  }
  b.left = merge(a, b.left);
  return fix(b);
}

export interface RankedEntry {
  key: number;
  id: string;
}

export class RankIndex {
  private root: TreapNode | null = null;

  /** Builds the index in O(N) from entries already in board order. */
  static fromSorted(entries: Iterable<RankedEntry>): RankIndex {
    const index = new RankIndex();
    // The right spine of a treap built left to right: each new entry is the largest so far.
    const spine: TreapNode[] = [];
    for (const e of entries) {
      const node = new TreapNode(e.key, e.id);
      let last: TreapNode | null = null;
      while (spine.length > 0 && spine[spine.length - 1].priority < node.priority) {
        last = fix(spine.pop()!);
      }
      node.left = last;
      if (spine.length > 0) spine[spine.length - 1].right = node;
      spine.push(node);
    }
    while (spine.length > 1) fix(spine.pop()!);
    if (spine.length === 1) index.root = fix(spine[0]);
    return index;
  }

  get size(): number {
    return sizeOf(this.root);
  }

  /** Adds an entry that is not in the index yet. */
  insert(key: number, id: string): void {
    const [l, r] = split(this.root, key, id);
    this.root = merge(merge(l, new TreapNode(key, id)), r);
  }

  /** Removes the entry; returns whether it was there. */
  remove(key: number, id: string): boolean {
    let parent: TreapNode | null = null;
    let n = this.root;
    const path: TreapNode[] = [];
    while (n !== null) {
      const c = compare(key, id, n);
      if (c === 0) break;
      path.push(n);
      parent = n;
      n = c < 0 ? n.left : n.right;
    }
    if (n === null) return false;
    const joined = merge(n.left, n.right);
    if (parent === null) this.root = joined;
    else if (parent.left === n) parent.left = joined;
    else parent.right = joined;
    for (const p of path) p.size--;
    return true;
  }

  /** How many entries come before (key, id); the entry need not be in the index. */
  before(key: number, id: string): number {
    let n = this.root;
    let count = 0;
    while (n !== null) {
      const c = compare(key, id, n);
      if (c <= 0) {
        n = n.left;
      } else {
        count += sizeOf(n.left) + 1;
        n = n.right;
      }
    }
    return count;
  }

  /** How many entries have a key below `key` (or at most `key` when `inclusive`). */
  countBelow(key: number, inclusive: boolean): number {
    let n = this.root;
    let count = 0;
    while (n !== null) {
      if (n.key < key || (inclusive && n.key === key)) {
        count += sizeOf(n.left) + 1;
        n = n.right;
      } else {
        n = n.left;
      }
    }
    return count;
  }

  /** Up to `count` entries from 0-based position `from`, in board order. */
  slice(from: number, count: number): RankedEntry[] {
    const out: RankedEntry[] = [];
    const end = Math.min(from + count, this.size);
    if (from < 0 || from >= end) return out;
    // Walk down to `from`, keeping the ancestors still to be visited, then go on in order.
    const stack: TreapNode[] = [];
    let n = this.root;
    let skip = from;
    while (n !== null) {
      const left = sizeOf(n.left);
      if (skip < left) {
        stack.push(n);
        n = n.left;
      } else if (skip === left) {
        stack.push(n);
        break;
      } else {
        skip -= left + 1;
        n = n.right;
      }
    }
    while (out.length < end - from && stack.length > 0) {
      const cur = stack.pop()!;
      out.push({ key: cur.key, id: cur.id });
      for (let c = cur.right; c !== null; c = c.left) stack.push(c);
    }
    return out;
  }
}
