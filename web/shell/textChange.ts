// Changes of the document's text (`TextChange`: what lay between `from` and
// `to` in the text before was replaced by `insert`). The editor hands its
// changes to the shell in this form, so that the undo history and the dirty
// check can do work in proportion to the change rather than to the text.
import { differingRange, removedBy, type TextChange } from '../writing/documentSync';
import { ownCopy, ownSlice } from '../writing/ownCopy';

export type { TextChange };

/** The text after the change. */
export function applyChange(text: string, { from, to, insert }: TextChange): string {
  return text.slice(0, from) + insert + text.slice(to);
}

/**
 * The change when it really turns `before` into `after` as far as can be seen
 * without reading either whole (the lengths, the inserted text in place, a
 * few characters on either side); otherwise the change found by comparing them.
 */
export function checkedChange(before: string, after: string, change: TextChange | undefined): TextChange | null {
  // The editor's own change, made on exactly this text: nothing to read.
  const removed = change && removedBy(change, before);
  if (change && removed !== undefined && after.length === before.length - removed.length + change.insert.length) {
    return removed === change.insert ? null : change;
  }
  if (change) {
    const { from, to, insert } = change;
    const around = 64;
    const lead = Math.max(0, from - around);
    const insertEnd = from + insert.length;
    const fits =
      Number.isInteger(from) &&
      Number.isInteger(to) &&
      from >= 0 &&
      from <= to &&
      to <= before.length &&
      after.length === before.length - (to - from) + insert.length &&
      after.startsWith(insert, from) &&
      before.slice(lead, from) === after.slice(lead, from) &&
      before.startsWith(after.slice(insertEnd, insertEnd + around), to);
    if (fits) return before.slice(from, to) === insert ? null : change;
  }
  return differingRange(before, after);
}

/**
 * What `change` (as checkedChange returned it for `before` and `after`)
 * removed and inserted, in storage of their own, read from the texts only
 * where the change does not say.
 */
export function changedParts(before: string, after: string, change: TextChange): { removed: string; inserted: string } {
  const removed = removedBy(change, before);
  if (removed === undefined) {
    return {
      removed: ownSlice(before, change.from, change.to),
      inserted: ownSlice(after, change.from, change.from + change.insert.length),
    };
  }
  const own = (piece: string, whole: number) => (piece.length * 2 > whole ? piece : ownCopy(piece));
  return { removed: own(removed, before.length), inserted: own(change.insert, after.length) };
}
