// After a render error the tree that held the document is gone. The root
// component leaves the latest document here as it renders, so the recovery
// screen can still put it into its draft and tell whether anything unsaved
// would be lost by closing.
import { writeDraft } from './drafts';

export interface DocumentSnapshot {
  doc: string;
  diskText: string;
  filePath: string | null;
  dirty: boolean;
}

/** Writes the snapshot's draft at once; true when the draft then holds the text. */
export type RecoveryDraftWriter = (snapshot: DocumentSnapshot) => boolean;

// The autosave may still be waiting for its delay; write the draft now.
// Unsaved work of another document under the same key is never replaced,
// so that outcome does not count as safe.
export const writeRecoveryDraft: RecoveryDraftWriter = (snapshot) => {
  const outcome = writeDraft(snapshot.filePath, snapshot.doc, snapshot.diskText);
  return outcome === 'written' || outcome === 'removed';
};

let latest: DocumentSnapshot | null = null;
let writer: RecoveryDraftWriter | null = writeRecoveryDraft;

export function publishDocumentSnapshot(snapshot: DocumentSnapshot): void {
  latest = snapshot;
}

export function latestDocumentSnapshot(): DocumentSnapshot | null {
  return latest;
}

export function setRecoveryDraftWriter(next: RecoveryDraftWriter | null): void {
  writer = next;
}

/**
 * True when closing the page loses nothing: the document has no unsaved
 * changes, or its draft was just written. Without a draft writer, unsaved
 * text is never declared safe.
 */
export function secureDocumentForRecovery(): boolean {
  const snapshot = latest;
  if (!snapshot || !snapshot.dirty) return true;
  if (!writer) return false;
  try {
    return writer(snapshot) === true;
  } catch {
    return false;
  }
}
