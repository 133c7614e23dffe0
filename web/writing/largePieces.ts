// A top-level piece of the preview too large to be parsed, sanitised and laid
// out in one go without holding the page for seconds (a list of thousands of
// items, a long table, a quote nested to the renderer's limit, a paragraph or
// a code block of a megabyte) is cut into parts that each take a slice:
// - an element holding many children (list, quote, table and its sections,
//   definition list, plain block) becomes its empty shell plus its children,
//   each child parsed where it belongs (an item inside a list, a row inside a
//   table body) and cut again when it is large itself;
// - anything else becomes its text, in short preformatted parts under a line
//   that says the preview shows only the text.
// Pure: strings in, strings out; the page parses and sanitises each part.
import { escapeHtml } from '../convert/renderer';
import { splitTopLevel } from './htmlBlocks';

/** A piece longer than this (in code units) is cut into parts. */
export const largePiece = 32 * 1024;
/** The length of one part of a piece shown as text. */
export const textPartLength = 8 * 1024;

export const longTextNote = '（这一段太长，预览里只显示它的文字）';

const containers = new Set(['ul', 'ol', 'blockquote', 'table', 'thead', 'tbody', 'tfoot', 'tr', 'dl', 'div', 'section', 'li']);

export interface PieceParts {
  /** The element without its content (and what follows it), to be prepared as a piece of its own. */
  shell: string;
  /** Where in the shell the content stood. */
  open: number;
  /** The element's name: the children are parsed inside such an element. */
  context: string;
  children: string[];
}

/** A large piece cut with its large children (cutLargePiece): such a child stands as its parts. */
export interface CutPiece extends Omit<PieceParts, 'children'> {
  children: Array<string | CutPiece>;
}

/** The end of the tag that starts at `start` ("<"), quotes in attributes included; -1 when it never ends. */
function tagEnd(html: string, start: number): number {
  let quote = 0;
  for (let i = start + 1; i < html.length; i++) {
    const c = html.charCodeAt(i);
    if (quote !== 0) {
      if (c === quote) quote = 0;
    } else if (c === 34 || c === 39) {
      quote = c;
    } else if (c === 62) {
      return i + 1;
    }
  }
  return -1;
}

/** The element a piece consists of, cut into its shell and its children (a large child is cut again); null when it is not one such element. */
export function containerParts(html: string): PieceParts | null {
  const name = /^<([a-zA-Z][a-zA-Z0-9-]*)/.exec(html);
  if (!name) return null;
  const tag = name[1]!.toLowerCase();
  if (!containers.has(tag)) return null;
  const open = tagEnd(html, 0);
  if (open < 0 || html.charCodeAt(open - 2) === 47) return null;
  let end = html.length;
  while (end > open && (html.charCodeAt(end - 1) === 10 || html.charCodeAt(end - 1) === 13)) end--;
  const close = `</${tag}>`;
  if (end - close.length < open || html.slice(end - close.length, end).toLowerCase() !== close) return null;
  const children = splitTopLevel(html.slice(open, end - close.length));
  if (!children.some((c) => c.trim() !== '')) return null;
  // What follows the element (its line feed) stays with the shell.
  return { shell: html.slice(0, open) + close + html.slice(end), open, context: tag, children };
}

const entities: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'", nbsp: '\u00a0' };

/** The text of an HTML piece: its tags dropped and its character references read. */
export function pieceText(html: string): string {
  return html.replace(/<[^>]*>/g, '').replace(/&(#x[0-9a-f]+|#[0-9]+|[a-z]+);/gi, (whole, ref: string) => {
    if (ref[0] === '#') {
      const code = ref[1] === 'x' || ref[1] === 'X' ? parseInt(ref.slice(2), 16) : parseInt(ref.slice(1), 10);
      return code > 0 && code <= 0x10ffff && !(code >= 0xd800 && code <= 0xdfff) ? String.fromCodePoint(code) : '\ufffd';
    }
    return entities[ref.toLowerCase()] ?? whole;
  });
}

/** A piece shown as its text: a shell holding the note and the text in short parts. */
export function textParts(html: string): PieceParts {
  const text = pieceText(html);
  const children = [`<p><em>${escapeHtml(longTextNote)}</em></p>\n`];
  for (let at = 0; at < text.length; ) {
    let end = Math.min(text.length, at + textPartLength);
    // Never between the halves of a surrogate pair.
    if (end < text.length && (text.charCodeAt(end) & 0xfc00) === 0xdc00) end++;
    children.push(`<pre style="white-space:pre-wrap;margin:0">${escapeHtml(text.slice(at, end))}</pre>\n`);
    at = end;
  }
  return { shell: '<div></div>', open: 5, context: 'div', children };
}

/** How a large piece is cut; null for a piece small enough to go whole. */
export function largePieceParts(html: string): PieceParts | null {
  if (html.length <= largePiece) return null;
  return containerParts(html) ?? textParts(html);
}

/**
 * How a large piece is cut, its large children cut too, all at once: for work
 * off the page's thread, which hands the page the parts ready to prepare.
 */
export function cutLargePiece(html: string): CutPiece | null {
  const parts = largePieceParts(html);
  if (parts === null) return null;
  return { ...parts, children: parts.children.map((child) => cutLargePiece(child) ?? child) };
}

/** The HTML of a cut piece again (its text only, where it was shown as text). */
export function joinedParts(parts: CutPiece): string {
  const inner = parts.children.map((child) => (typeof child === 'string' ? child : joinedParts(child))).join('');
  return parts.shell.slice(0, parts.open) + inner + parts.shell.slice(parts.open);
}
