// The line end of a document, and edits that keep it. The text operations and
// key rules think in line feeds ("\n\n" is a blank line to them); a document
// read from a CR LF file keeps its CR LF pairs. An edit runs on the text with
// its pairs read as line feeds, and only what it inserted is written back with
// the document's line end: nothing else of the text changes, a mixed file
// included, and no line of a CR LF file ends in a bare line feed.
import type { TextEdit, TextOperation, TextSelection } from './textOperations';
import { differingRange } from './documentSync';

export type LineEnding = '\n' | '\r\n';

/** CR LF when the first line ends in CR LF; a line feed otherwise (a one-line text included). */
export function lineEndingOf(text: string): LineEnding {
  const lf = text.indexOf('\n');
  return lf > 0 && text.charCodeAt(lf - 1) === 13 ? '\r\n' : '\n';
}

/** The piece with every line feed that no CR precedes written as the line end. */
export function withLineEnding(piece: string, ending: LineEnding): string {
  if (ending === '\n' || !piece.includes('\n')) return piece;
  return piece.replace(/\r?\n/g, '\r\n');
}

// Positions of the CR of every CR LF pair, ascending.
function pairPositions(text: string): number[] {
  const out: number[] = [];
  for (let i = text.indexOf('\r\n'); i !== -1; i = text.indexOf('\r\n', i + 2)) out.push(i);
  return out;
}

// How many pairs lie before a position of the text read with line feeds: the
// pair k stands at pairs[k] - k there. A position on a pair's line feed
// counts none of that pair, so it maps to the pair's CR.
function pairsBefore(pairs: readonly number[], lfPos: number): number {
  let lo = 0;
  let hi = pairs.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pairs[mid]! - mid < lfPos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// How many pairs start before a position of the text itself; a position
// between a pair's CR and its line feed counts that pair.
function pairsStartingBefore(pairs: readonly number[], pos: number): number {
  let lo = 0;
  let hi = pairs.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (pairs[mid]! < pos) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

/**
 * Runs the operation so that the text it inserts takes the given line end
 * (the document's: the caller may hand in a slice of it). With line feeds the
 * operation runs as it is.
 */
export function editInLineEnding(text: string, selection: TextSelection, operation: TextOperation, ending: LineEnding): TextEdit | null {
  if (ending === '\n') return operation(text, selection);
  const pairs = pairPositions(text);
  const toLf = (pos: number) => pos - pairsStartingBefore(pairs, pos);
  const toText = (lfPos: number) => lfPos + pairsBefore(pairs, lfPos);
  const lfText = pairs.length === 0 ? text : text.replace(/\r\n/g, '\n');
  const edit = operation(lfText, { start: toLf(selection.start), end: toLf(selection.end) });
  if (edit === null) return null;
  const range = differingRange(lfText, edit.text);
  if (range === null) {
    return edit.cursor ? { text, cursor: { start: toText(edit.cursor.start), end: toText(edit.cursor.end) } } : { text };
  }
  const from = toText(range.from);
  const to = toText(range.to);
  const inserted = withLineEnding(range.insert, ending);
  const next = text.slice(0, from) + inserted + text.slice(to);
  if (!edit.cursor) return { text: next };
  const insertEnd = range.from + range.insert.length;
  const place = (pos: number): number => {
    if (pos <= range.from) return toText(pos);
    if (pos >= insertEnd) return toText(pos - insertEnd + range.to) + inserted.length - (to - from);
    return from + withLineEnding(range.insert.slice(0, pos - range.from), ending).length;
  };
  return { text: next, cursor: { start: place(edit.cursor.start), end: place(edit.cursor.end) } };
}

/** The operation, run in the line end of the text it is given. */
export function keepingLineEnding(operation: TextOperation): TextOperation {
  return (text, selection) => editInLineEnding(text, selection, operation, lineEndingOf(text));
}
