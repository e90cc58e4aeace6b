import type Database from 'better-sqlite3';

interface Waiter {
  resolve: () => void;
  reject: (err: unknown) => void;
}

interface Open {
  waiters: Waiter[];
  /** Memory changes made with the writes, undone in reverse if the transaction is lost. */
  undo: (() => void)[];
}

/**
 * Group commit on one SQLite connection. A commit on its own cost about ten times the writes it
 * carried (a thousand players connecting at once spent most of the node's time committing), so
 * the writes of one turn of the event loop share one transaction, committed once the turn's I/O
 * is handled. Each write runs at once, inside a savepoint of its own, so a write that fails takes
 * only itself back; its promise settles only once the transaction holding it is committed. An
 * answer sent after that promise therefore still means the write is in the file.
 *
 * If the commit fails, or SQLite abandons the whole transaction under a write (a full disk or an
 * I/O error may), every write in it fails and the memory changes made with them are undone.
 *
 * Every write on the connection must go through here: a statement run beside it would join the
 * open transaction without being told when it is committed.
 */
export class WriteBatch {
  private open: Open | null = null;
  private readonly begin: Database.Statement;
  private readonly commitSt: Database.Statement;
  private readonly rollback: Database.Statement;
  private readonly savepoint: Database.Statement;
  private readonly release: Database.Statement;
  private readonly rollbackTo: Database.Statement;

  constructor(private readonly db: Database.Database) {
    this.begin = db.prepare('BEGIN');
    this.commitSt = db.prepare('COMMIT');
    this.rollback = db.prepare('ROLLBACK');
    this.savepoint = db.prepare('SAVEPOINT write');
    this.release = db.prepare('RELEASE write');
    this.rollbackTo = db.prepare('ROLLBACK TO write');
  }

  /**
   * Runs `write` now and resolves with its result once it is committed. `undo` puts back what
   * `write` changed in memory, should the transaction be lost after `write` succeeded.
   */
  run<T>(write: () => T, undo?: () => void): Promise<T> {
    let batch: Open;
    let out: T;
    try {
      batch = this.join();
      this.savepoint.run();
      try {
        out = write();
      } catch (err) {
        if (this.db.inTransaction) {
          this.rollbackTo.run();
          this.release.run();
        } else {
          // SQLite gave up the whole transaction: what the others wrote is gone as well.
          this.lose(batch, err);
        }
        throw err;
      }
      this.release.run();
    } catch (err) {
      return Promise.reject(err);
    }
    if (undo) batch.undo.push(undo);
    return new Promise<T>((resolve, reject) => {
      batch.waiters.push({ resolve: () => resolve(out), reject });
    });
  }

  /** Commits what is waiting now rather than at the end of the turn. */
  flush(): void {
    if (this.open) this.commit(this.open);
  }

  private join(): Open {
    if (this.open) return this.open;
    this.begin.run();
    const batch: Open = { waiters: [], undo: [] };
    this.open = batch;
    setImmediate(() => this.commit(batch));
    return batch;
  }

  private commit(batch: Open): void {
    if (this.open !== batch) return;
    this.open = null;
    try {
      if (!this.db.open) throw new Error('the database is closed');
      this.commitSt.run();
    } catch (err) {
      if (this.db.open && this.db.inTransaction) this.rollback.run();
      this.fail(batch, err);
      return;
    }
    for (const w of batch.waiters) w.resolve();
  }

  private lose(batch: Open, err: unknown): void {
    if (this.open === batch) this.open = null;
    this.fail(batch, err);
  }

  private fail(batch: Open, err: unknown): void {
    for (const step of batch.undo.reverse()) step();
    for (const w of batch.waiters) w.reject(err);
  }
}
