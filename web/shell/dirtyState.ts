// Whether the document differs from the text on disk, kept up edit by edit.
// Comparing a long text with the disk text reads both whole whenever their
// lengths agree; after an edit the answer mostly follows from the edit alone.
import { useRef } from 'react';
import type { TextChange } from './textChange';

/** The last edit the shell recorded: the text it was made on, the text it gave, and how. */
export interface RecordedEdit {
  before: string;
  after: string;
  change: TextChange;
}

export function dirtyAfterEdit(wasDirty: boolean, edit: RecordedEdit, diskText: string): boolean {
  // A clean text changed anywhere differs from the disk text (edits that change nothing are never recorded).
  if (!wasDirty) return true;
  // Only a text as long as the disk text can be equal to it.
  return edit.after.length !== diskText.length || edit.after !== diskText;
}

/** `doc` differs from `diskText`, found from the last edit where it can be, else by comparing them. */
export function useDirty(doc: string, diskText: string, lastEdit: RecordedEdit | null): boolean {
  const memo = useRef<{ doc: string; diskText: string; dirty: boolean } | null>(null);
  const prev = memo.current;
  if (prev && prev.doc === doc && prev.diskText === diskText) return prev.dirty;
  const dirty =
    prev && prev.diskText === diskText && lastEdit && lastEdit.before === prev.doc && lastEdit.after === doc
      ? dirtyAfterEdit(prev.dirty, lastEdit, diskText)
      : doc !== diskText;
  memo.current = { doc, diskText, dirty };
  return dirty;
}
