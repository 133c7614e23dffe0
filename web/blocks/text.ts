// The text rules of the block dialect: its white space, the blank block text,
// placeholders, hard breaks and cuts, and the tests of one line that the
// reader (parse.ts) and the writer (serialize.ts) both apply.
import { fenceMarker, zeroWidthPlaceholder } from './model';

// ---------------------------------------------------------------------------
// White space. The set is U+0009..U+000D, U+0020, U+00A0, U+1680,
// U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000 and U+FEFF; U+200B is
// deliberately outside it. ECMAScript's trim() and \s cover exactly this set
// (a test pins that down), so the native trims are used on the hot path.

const WS_CLASS = '\\t\\n\\v\\f\\r \\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000\\ufeff';
const WS_RUN = new RegExp(`[${WS_CLASS}]+`);
const WS_ALL = new RegExp(`[${WS_CLASS}]`, 'g');

export function isWhiteSpaceCode(c: number): boolean {
  if (c <= 0x20) return c === 0x20 || (c >= 0x09 && c <= 0x0d);
  if (c < 0xa0) return false;
  return (
    c === 0xa0 ||
    c === 0x1680 ||
    (c >= 0x2000 && c <= 0x200a) ||
    c === 0x2028 ||
    c === 0x2029 ||
    c === 0x202f ||
    c === 0x205f ||
    c === 0x3000 ||
    c === 0xfeff
  );
}

/** Splits at runs of white space, dropping empty pieces at the ends. */
export function splitWords(text: string): string[] {
  const t = text.trim();
  return t === '' ? [] : t.split(WS_RUN);
}

export function removeWhiteSpace(text: string): string {
  return text.replace(WS_ALL, '');
}

function isLineTerminatorCode(c: number): boolean {
  return c === 0x0a || c === 0x0d || c === 0x2028 || c === 0x2029;
}

/** True when `.` of a pattern could not run over the text: it holds LF, CR, U+2028 or U+2029. */
export function hasLineTerminator(text: string, from = 0): boolean {
  for (let i = from; i < text.length; i++) {
    if (isLineTerminatorCode(text.charCodeAt(i))) return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Texts

function startsWithIgnoreCase(text: string, at: number, word: string): boolean {
  if (at + word.length > text.length) return false;
  for (let k = 0; k < word.length; k++) {
    let c = text.charCodeAt(at + k);
    if (c >= 0x41 && c <= 0x5a) c += 0x20;
    if (c !== word.charCodeAt(k)) return false;
  }
  return true;
}

/**
 * True when nothing but markup of an emptied rich-text field is left: `br`
 * elements, `div`/`p`/`span` tags (any tag whose name starts so), "&nbsp;",
 * U+00A0, U+200B and white space. Written as one left-to-right scan rather
 * than a global replace, because the replace is quadratic on texts with many
 * unclosed "<p" and this runs on every edit of a block.
 */
export function isBlankBlockText(text?: string | null): boolean {
  if (!text) return true;
  const n = text.length;
  let i = 0;
  while (i < n) {
    const c = text.charCodeAt(i);
    if (c === 0x200b || isWhiteSpaceCode(c)) {
      i += 1;
      continue;
    }
    if (c === 0x26 /* & */) {
      if (startsWithIgnoreCase(text, i + 1, 'nbsp;')) {
        i += 6;
        continue;
      }
      return false;
    }
    if (c !== 0x3c /* < */) return false;
    // <br\s*\/?>
    if (startsWithIgnoreCase(text, i + 1, 'br')) {
      let j = i + 3;
      while (j < n && isWhiteSpaceCode(text.charCodeAt(j))) j++;
      if (j < n && text.charCodeAt(j) === 0x2f) j++;
      if (j < n && text.charCodeAt(j) === 0x3e) {
        i = j + 1;
        continue;
      }
    }
    // <\/?(?:div|p|span)[^>]*>
    let j = i + 1;
    if (j < n && text.charCodeAt(j) === 0x2f) j++;
    if (
      startsWithIgnoreCase(text, j, 'div') ||
      startsWithIgnoreCase(text, j, 'p') ||
      startsWithIgnoreCase(text, j, 'span')
    ) {
      const close = text.indexOf('>', j);
      if (close < 0) return false;
      i = close + 1;
      continue;
    }
    return false;
  }
  return true;
}

/** Removes the placeholder again: a text of only U+200B, or lines holding only it, become empty. */
export function stripPlaceholders(text: string): string {
  if (text === zeroWidthPlaceholder) return '';
  if (!text.includes(zeroWidthPlaceholder)) return text;
  const lines = text.split('\n');
  for (let k = 0; k < lines.length; k++) {
    if (lines[k].trim() === zeroWidthPlaceholder) lines[k] = '';
  }
  return lines.join('\n');
}

/** The text's lines, with two spaces after every line whose flag is set. */
export function withHardBreaks(text: string, flags?: readonly boolean[]): string[] {
  const lines = text.split('\n');
  if (flags) {
    for (let k = 0; k < lines.length; k++) {
      if (flags[k]) lines[k] += '  ';
    }
  }
  return lines;
}

/**
 * The longest prefix of at most `max` UTF-16 code units that does not end
 * between the two halves of a surrogate pair: a lone surrogate cannot be
 * encoded as UTF-8 and would corrupt the saved file.
 */
export function cutCodeUnits(text: string, max: number): string {
  const limit = Math.max(0, Math.floor(max));
  if (text.length <= limit) return text;
  let end = limit;
  if (end > 0) {
    const last = text.charCodeAt(end - 1);
    const next = text.charCodeAt(end);
    if (last >= 0xd800 && last <= 0xdbff && next >= 0xdc00 && next <= 0xdfff) end -= 1;
  }
  return text.slice(0, end);
}

// ---------------------------------------------------------------------------
// Line tests

export function isFenceLine(line: string): boolean {
  return line.trimStart().startsWith(fenceMarker);
}

export interface ImageLine {
  alt: string;
  src: string;
}

const IMAGE_LINE = /^!\[([^\]]*)\]\(([^)]*)\)$/;

/** Alt and src of a line that is one image and nothing else, or null. */
export function parseImageLine(line: string): ImageLine | null {
  const t = line.trim();
  if (t.charCodeAt(0) !== 0x21 /* ! */ || t.charCodeAt(1) !== 0x5b /* [ */) return null;
  const m = IMAGE_LINE.exec(t);
  return m ? { alt: m[1], src: m[2] } : null;
}

/** The untrimmed line ends in two or more spaces or tabs. */
export function hasHardBreak(line: string): boolean {
  const n = line.length;
  if (n < 2) return false;
  const a = line.charCodeAt(n - 1);
  const b = line.charCodeAt(n - 2);
  return (a === 0x20 || a === 0x09) && (b === 0x20 || b === 0x09);
}

/** Number of leading white-space characters; a leading tab counts as a full indent. */
export function leadingWhiteSpace(line: string): number {
  let i = 0;
  while (i < line.length && isWhiteSpaceCode(line.charCodeAt(i))) i++;
  return i;
}

export function lineIndentWidth(line: string): number {
  if (line.charCodeAt(0) === 0x09) return 4;
  return leadingWhiteSpace(line);
}
