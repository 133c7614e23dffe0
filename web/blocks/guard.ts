// Keeping a typed line what it was typed as. A line of a block's text that a
// Markdown reader would take for the start of something else (a fence that
// runs to the end of the document, a container, a heading, a list, an HTML
// block, an underline that turns the line above into a heading) gets U+200B
// in front, which no reader takes for any of them and nobody sees. Two
// readers count: the block dialect, which decides what the blocks are, and a
// CommonMark renderer, which decides what the published page shows.

import { zeroWidthPlaceholder } from './model';
import { lineIndentWidth } from './text';
import { startsBlock } from './parse';

/** Elements that open an HTML block running to the next blank line. */
const htmlBlockElements =
  'address|article|aside|base|basefont|blockquote|body|caption|center|col|colgroup|dd|details|dialog|dir|div|dl|dt|fieldset|figcaption|figure|footer|form|frame|frameset|h[1-6]|head|header|hr|html|iframe|legend|li|link|main|menu|menuitem|nav|noframes|ol|optgroup|option|p|param|search|section|summary|table|tbody|td|tfoot|th|thead|title|tr|track|ul';

/**
 * Starts that only the renderer reads as a construct (the dialect's own are
 * `startsBlock`). Tested on the trimmed line; none can retry over a run.
 */
const rendererStarts: readonly RegExp[] = [
  /^~{3,}/,
  /^#{1,6}$/,
  /^(?:[-*+]|\d{1,9}[.)])$/,
  /^\d{1,9}\)\s/,
  /^([-*_])(?:[ \t]*\1){2,}[ \t]*$/,
  /^(?:=+|-+)[ \t]*$/,
  /^<(?:script|pre|style|textarea)(?:[\s>]|$)/i,
  /^<(?:!--|\?|![A-Za-z]|!\[CDATA\[)/,
  new RegExp(`^</?(?:${htmlBlockElements})(?:[\\s>]|/>|$)`, 'i'),
  // Any other tag alone on its line.
  /^<\/?[A-Za-z][A-Za-z0-9-]*(?:\s[^<>]*)?>$/,
  // A link definition: the line vanishes from the page.
  /^\[[^\]]+\]:/,
];

/** A table's delimiter row: only pipes, dashes, colons and spaces, with a pipe and a dash. */
function isDelimiterRow(t: string): boolean {
  let pipe = false;
  let dash = false;
  for (let i = 0; i < t.length; i++) {
    const c = t[i];
    if (c === '|') pipe = true;
    else if (c === '-') dash = true;
    else if (c !== ':' && c !== ' ' && c !== '\t') return false;
  }
  return pipe && dash;
}

/** True when a reader would take the line, standing at the start of a block's line, for anything but text. */
export function opensConstruct(line: string): boolean {
  const t = line.trim();
  if (t === '') return false;
  if (lineIndentWidth(line) >= 4 || startsBlock(line)) return true;
  return isDelimiterRow(t) || rendererStarts.some((pattern) => pattern.test(t));
}

/**
 * The text with U+200B in front of every line that would open a construct
 * and is not a line of `before` as it stood: lines the writer typed or
 * changed. Lines that were there keep what they were, also where a reader
 * took them for something (an underline, a link definition).
 */
export function guardTypedLines(before: string, after: string): string {
  if (after === before) return after;
  const kept = new Set(before.split('\n'));
  const lines = after.split('\n');
  let guarded = false;
  for (let k = 0; k < lines.length; k++) {
    const line = lines[k];
    if (kept.has(line) || !opensConstruct(line)) continue;
    lines[k] = zeroWidthPlaceholder + line;
    guarded = true;
  }
  return guarded ? lines.join('\n') : after;
}

/** The text as the writer typed it: the U+200B in front of a line that opens a construct is taken off again. */
export function unguardLines(text: string): string {
  if (!text.includes(zeroWidthPlaceholder)) return text;
  const lines = text.split('\n');
  for (let k = 0; k < lines.length; k++) {
    const line = lines[k];
    if (line.startsWith(zeroWidthPlaceholder) && opensConstruct(line.slice(1))) lines[k] = line.slice(1);
  }
  return lines.join('\n');
}
