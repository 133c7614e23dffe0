// Changes of the document's text (`TextChange`: what lay between `from` and
// `to` in the text before was replaced by `insert`). The editor hands its
// changes to the shell in this form, so that the undo history and the dirty
// check can do work in proportion to the change rather than to the text.
import { differingRange, type TextChange } from '../writing/documentSync';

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
