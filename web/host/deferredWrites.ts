// Storage writes held back. A value that changes many times a second (the
// canvas during a drag) is kept in memory by its owner and written once the
// burst is over; until then storage holds an older value. Whatever could see
// the difference writes it first: a read of that key, any other write or
// removal (so stored values keep the order they were made in), the page going
// away, and the close flow (`flushDeferredWrites`). Each key has at most one
// write waiting: the newest, which its owner reads from memory when it runs.

export type DeferredWrite = () => void;

const waiting = new Map<string, DeferredWrite>();
const listeners = new Set<(pending: boolean) => void>();
let exitHooked = false;

function tell(pending: boolean): void {
  for (const listener of [...listeners]) {
    try {
      listener(pending);
    } catch {
      // A faulty listener must not stop a write.
    }
  }
}

function hookPageExit(): void {
  if (exitHooked || typeof window === 'undefined') return;
  exitHooked = true;
  // A reload or a navigation ends the page with these; nothing may wait past them.
  window.addEventListener('pagehide', flushDeferredWrites);
  window.addEventListener('beforeunload', flushDeferredWrites);
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'hidden') flushDeferredWrites();
  });
}

/** Holds `write` as the key's pending write, in place of any earlier one. */
export function deferWrite(key: string, write: DeferredWrite): void {
  const was = waiting.size > 0;
  waiting.set(key, write);
  hookPageExit();
  if (!was) tell(true);
}

/** Runs the key's pending write now, if it has one. */
export function flushDeferredWrite(key: string): void {
  const write = waiting.get(key);
  if (!write) return;
  waiting.delete(key);
  try {
    write();
  } finally {
    if (waiting.size === 0) tell(false);
  }
}

/** Runs every pending write now, in the order the keys were first held. */
export function flushDeferredWrites(): void {
  for (const key of [...waiting.keys()]) flushDeferredWrite(key);
}

/** A write of the key is about to happen: the held one is superseded, and every other one goes first. */
export function beforeStorageWrite(key: string): void {
  if (waiting.delete(key) && waiting.size === 0) tell(false);
  flushDeferredWrites();
}

export function hasDeferredWrites(): boolean {
  return waiting.size > 0;
}

/** Told true when the first write is held and false when none is left. */
export function onDeferredWrites(listener: (pending: boolean) => void): () => void {
  listeners.add(listener);
  return () => void listeners.delete(listener);
}
