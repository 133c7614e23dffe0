// The document's headings for the sidebar: ATX heading lines in document
// order, skipping those inside fenced code. A regular expression over each
// line would backtrack on a long run of inner white space, and counting the
// fences before every heading from the start would make 5,000 headings after
// 200 fences quadratic; so one pass walks the lines, keeps the fence count as
// it goes and reads each candidate line with a scanner. The long stretches
// (line feeds, the other line terminators, white space at the ends of a
// heading) are found with indexOf and the native trims, which scan memory
// rather than step through characters in script.
import { isWhiteSpaceCode } from '../../blocks';
import { ownSlice } from '../ownCopy';

export interface OutlineEntry {
  /** 1..6, the number of "#" marks. */
  level: number;
  /** The heading's content without marks and closing sequence; may be empty. */
  text: string;
  /** Where the heading's line starts, in UTF-16 code units of the text. */
  offset: number;
}

/**
 * What a heading line is, matched against one whole line (no line feed in
 * it). `\s` is exactly the white space set the writing tools use; `.` stops
 * at LF, CR, U+2028 and U+2029. The scanner below gives the same answers.
 */
export const atxHeadingPattern = /^( {0,3})(#{1,6})(?:\s+(.*?))?\s*$/;

const LF = 0x0a;
const CR = 0x0d;
const SPACE = 0x20;
const HASH = 0x23;
const BACKTICK = 0x60;
const TILDE = 0x7e;

function isLineTerminator(c: number): boolean {
  return c === LF || c === CR || c === 0x2028 || c === 0x2029;
}

/** Zero to three spaces, then three backticks or three tildes, at `at`. */
function fenceAt(text: string, at: number): boolean {
  let i = at;
  const limit = Math.min(text.length, at + 3);
  while (i < limit && text.charCodeAt(i) === SPACE) i++;
  const c = text.charCodeAt(i);
  if (c !== BACKTICK && c !== TILDE) return false;
  return text.charCodeAt(i + 1) === c && text.charCodeAt(i + 2) === c;
}

/**
 * The next CR, U+2028 or U+2029 at or after a position, for positions asked
 * in increasing order: each character is searched for with indexOf (a plain
 * memory scan) and found again only once the asked position passes it, so a
 * whole pass costs one scan of the text per character.
 */
class NextBreak {
  private readonly text: string;
  private readonly chars = ['\r', '\u2028', '\u2029'];
  private readonly found = [-2, -2, -2];

  constructor(text: string) {
    this.text = text;
  }

  /** The first break at or after `from`, or -1. */
  at(from: number): number {
    let first = -1;
    for (let k = 0; k < 3; k++) {
      let p = this.found[k];
      if (p !== -1 && p < from) p = this.found[k] = this.text.indexOf(this.chars[k], from);
      if (p !== -1 && (first === -1 || p < first)) first = p;
    }
    return first;
  }
}

const noBreaks: readonly number[] = [];

/**
 * Counts fence lines at the line starts of each line taken, where a line
 * starts at the start of the text or after any line terminator.
 */
class FenceCounter {
  private count = 0;
  private readonly text: string;
  private readonly breaks: NextBreak;

  constructor(text: string) {
    this.text = text;
    this.breaks = new NextBreak(text);
  }

  /**
   * Takes the line from `start` (0 or just after a line feed) up to the line
   * feed at `end`; gives the positions of the CRs, U+2028 and U+2029 in it.
   */
  take(start: number, end: number): readonly number[] {
    if (fenceAt(this.text, start)) this.count++;
    let inLine: number[] | null = null;
    // Each of them starts a line inside this one.
    for (let b = this.breaks.at(start); b !== -1 && b < end; b = this.breaks.at(b + 1)) {
      (inLine ??= []).push(b);
      if (fenceAt(this.text, b + 1)) this.count++;
    }
    return inLine ?? noBreaks;
  }

  get inside(): boolean {
    return this.count % 2 === 1;
  }
}

/**
 * The heading on the line [start, end), or null; the same reading as
 * atxHeadingPattern. `breaks` are the CRs, U+2028 and U+2029 of the line.
 */
function headingOn(text: string, start: number, end: number, breaks: readonly number[]): Omit<OutlineEntry, 'offset'> | null {
  let i = start;
  while (i < end && i - start < 3 && text.charCodeAt(i) === SPACE) i++;
  const marksStart = i;
  while (i < end && text.charCodeAt(i) === HASH) i++;
  const level = i - marksStart;
  if (level < 1 || level > 6) return null;
  if (i === end) return { level, text: '' };
  if (!isWhiteSpaceCode(text.charCodeAt(i))) return null;
  // The content: between the white space after the marks and the white space
  // at the end. The native trims read exactly this white space set.
  const rest = text.slice(i, end);
  const contentStart = i + (rest.length - rest.trimStart().length);
  let contentEnd = i + rest.trimEnd().length;
  if (contentEnd <= contentStart) return { level, text: '' };
  // A CR, U+2028 or U+2029 inside the content ends what "." may take.
  for (const b of breaks) if (b >= contentStart && b < contentEnd) return null;
  // A closing sequence: white space, one or more "#", at the end of the content.
  let hashes = contentEnd;
  while (hashes > contentStart && text.charCodeAt(hashes - 1) === HASH) hashes--;
  if (hashes < contentEnd && hashes > contentStart && isWhiteSpaceCode(text.charCodeAt(hashes - 1))) {
    contentEnd = contentStart + text.slice(contentStart, hashes).trimEnd().length;
  }
  // A slice would keep the whole document alive for as long as an outline
  // row lives (a render's props, a list of the sidebar's), after the
  // document itself is closed.
  return { level, text: ownSlice(text, contentStart, contentEnd) };
}

/** Could the line at `at` be a heading at all: at most three spaces, then "#". */
function mayBeHeading(text: string, at: number): boolean {
  let i = at;
  while (i - at < 3 && text.charCodeAt(i) === SPACE) i++;
  return text.charCodeAt(i) === HASH;
}

/**
 * The outline read a stretch at a time: each call of `advance` reads the
 * next lines, so a long text's outline can be worked out in slices between
 * frames (the 70,000 headings of a pasted megabyte held the page's thread
 * for some 200 ms in one go).
 */
export class OutlineWalk {
  readonly entries: OutlineEntry[] = [];
  private readonly text: string;
  private readonly fences: FenceCounter;
  // The start of the next line to read; past the text once it is all read.
  private start = 0;

  constructor(text: string) {
    this.text = text;
    this.fences = new FenceCounter(text);
  }

  get done(): boolean {
    return this.start > this.text.length;
  }

  /** Reads the lines that start within the next `units` code units; true once the whole text is read. */
  advance(units: number): boolean {
    const { text, fences, entries } = this;
    const until = this.start + units;
    while (this.start <= text.length && this.start < until) {
      const start = this.start;
      const lf = text.indexOf('\n', start);
      const end = lf === -1 ? text.length : lf;
      // Fenced or not is decided by the fence lines before this line.
      const inside = fences.inside;
      const breaks = fences.take(start, end);
      if (!inside && mayBeHeading(text, start)) {
        const heading = headingOn(text, start, end, breaks);
        if (heading) entries.push({ level: heading.level, text: heading.text, offset: start });
      }
      this.start = lf === -1 ? text.length + 1 : lf + 1;
    }
    return this.done;
  }
}

export function extractOutline(text: string): OutlineEntry[] {
  const walk = new OutlineWalk(text);
  walk.advance(Infinity);
  return walk.entries;
}

/** Whether the line that begins at `offset` lies inside a fenced code block. */
export function insideFence(text: string, offset: number): boolean {
  let count = 0;
  const limit = Math.min(offset, text.length);
  for (let at = 0; at < limit; at++) {
    if ((at === 0 || isLineTerminator(text.charCodeAt(at - 1))) && fenceAt(text, at)) count++;
  }
  return count % 2 === 1;
}

/** The number of enclosing headings of a smaller level, per entry. */
export function outlineDepths(entries: readonly Pick<OutlineEntry, 'level'>[]): number[] {
  const stack: number[] = [];
  return entries.map(({ level }) => {
    while (stack.length > 0 && stack[stack.length - 1] >= level) stack.pop();
    const depth = stack.length;
    stack.push(level);
    return depth;
  });
}

export function outlineLabel(entry: Pick<OutlineEntry, 'text'>): string {
  return entry.text === '' ? '(无标题)' : entry.text;
}
