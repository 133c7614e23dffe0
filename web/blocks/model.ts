// The block model: a Markdown document seen as a column of typed blocks.
// Every parsed block remembers the exact lines it came from and a signature
// of its fields, so a block nobody touched is written back as those lines.

export type BlockType =
  | 'heading'
  | 'paragraph'
  | 'quote'
  | 'list'
  | 'code'
  | 'image'
  | 'divider'
  | 'callout'
  | 'columns';

/** The block types in the order the type menu shows them. */
export const blockTypes: readonly BlockType[] = Object.freeze([
  'heading',
  'paragraph',
  'quote',
  'list',
  'code',
  'image',
  'divider',
  'callout',
  'columns',
]);

export const blockTypeLabels: Readonly<Record<BlockType, string>> = Object.freeze({
  heading: '标题',
  paragraph: '正文',
  quote: '引用',
  list: '列表',
  code: '代码',
  image: '图片',
  divider: '分割线',
  callout: '提示块',
  columns: '分栏',
});

export const fenceMarker = '```';
export const containerMarker = ':::';
/** Stands in for a blank block text so the block survives a round trip. */
export const zeroWidthPlaceholder = '\u200b';

export const columnRatios = Object.freeze(['1:1', '1:2', '2:1', '1:1:1'] as const);
export type ColumnRatio = (typeof columnRatios)[number];

export const calloutTones = Object.freeze(['tip', 'note', 'warning', 'danger'] as const);
export type CalloutTone = (typeof calloutTones)[number];

export type ListMarker = '-' | '*' | '+';

export interface BlockSource {
  /** The block's exact source lines joined with LF (CR LF already made LF). */
  readonly text: string;
  /** `blockSignature` of the block as it was parsed. */
  readonly sig: string;
  /**
   * What stood between this block and the next one in the text, exactly as
   * read: the line end of its last line and every blank line after it, each
   * with its line end ("\n" when the two touched). Absent on the last block.
   */
  readonly after?: string;
  /** The source of the block that followed this one in the text. */
  readonly next?: BlockSource;
  /** The blank lines around all blocks of the text it was read from. */
  readonly ends?: DocumentEnds;
}

/** What stood before the first block (blank lines, each with its line end) and after the last one (its line end and the blank lines after it). */
export interface DocumentEnds {
  readonly lead: string;
  readonly trail: string;
}

export interface Block {
  id: string;
  type: BlockType;
  /** Lines separated by LF; empty for image, divider and columns. May hold inline HTML. */
  text: string;
  level?: number;
  ordered?: boolean;
  tone?: string;
  ratio?: string;
  alt?: string;
  src?: string;
  lang?: string;
  columns?: string[];
  lineIndents?: number[];
  lineBreaks?: boolean[];
  marker?: ListMarker;
  start?: number;
  indented?: boolean;
  /** Blank lines that followed the block in the source, counted up to 3. */
  gap?: number;
  source?: BlockSource;
}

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
// Ids

let blockIdCounter = 0;

/** A page-unique id: the type, "-new-" and a number that only ever grows. */
export function newBlockId(type: BlockType): string {
  blockIdCounter += 1;
  return `${type}-new-${blockIdCounter}`;
}

export function createBlock(type: BlockType, id?: string): Block {
  const blockId = id ?? newBlockId(type);
  switch (type) {
    case 'heading':
      return { id: blockId, type, level: 2, text: '标题' };
    case 'list':
      return { id: blockId, type, ordered: false, text: '列表项' };
    case 'code':
      return { id: blockId, type, lang: '', text: '' };
    case 'image':
      return { id: blockId, type, src: '', alt: '', text: '' };
    case 'callout':
      return { id: blockId, type, tone: 'tip', text: '提示' };
    case 'columns':
      return { id: blockId, type, ratio: '1:1', columns: ['', ''], text: '' };
    default:
      return { id: blockId, type, text: '' };
  }
}

/** A copy whose lists are fresh; id, source and the rest stay as they were. */
export function cloneBlock(block: Block): Block {
  const copy: Block = { ...block };
  if (block.columns) copy.columns = block.columns.slice();
  if (block.lineIndents) copy.lineIndents = block.lineIndents.slice();
  if (block.lineBreaks) copy.lineBreaks = block.lineBreaks.slice();
  return copy;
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

export function normalizeRatio(value?: string | null): ColumnRatio {
  return value != null && (columnRatios as readonly string[]).includes(value)
    ? (value as ColumnRatio)
    : '1:1';
}

export function isCalloutTone(value?: string | null): value is CalloutTone {
  return value != null && (calloutTones as readonly string[]).includes(value);
}

// ---------------------------------------------------------------------------
// Signature

const SIG_SEP = '\u0001';

/**
 * The fifteen fields that decide how a block is written. id, gap and source
 * are left out on purpose: a block that only moved, or whose gap changed,
 * still writes its source.
 */
export function blockSignature(block: Block): string {
  return (
    block.type +
    SIG_SEP +
    (block.level == null ? '' : String(block.level)) +
    SIG_SEP +
    (block.ordered === true ? '1' : '0') +
    SIG_SEP +
    (block.tone ?? '') +
    SIG_SEP +
    (block.ratio ?? '') +
    SIG_SEP +
    (block.alt ?? '') +
    SIG_SEP +
    (block.src ?? '') +
    SIG_SEP +
    (block.lang ?? '') +
    SIG_SEP +
    (block.text ?? '') +
    SIG_SEP +
    (block.columns ? block.columns.join('\u0000') : '') +
    SIG_SEP +
    (block.lineIndents ? block.lineIndents.join(',') : '') +
    SIG_SEP +
    (block.lineBreaks ? block.lineBreaks.map((f) => (f ? '1' : '0')).join('') : '') +
    SIG_SEP +
    (block.marker ?? '') +
    SIG_SEP +
    (block.start == null ? '' : String(block.start)) +
    SIG_SEP +
    (block.indented === true ? '1' : '0')
  );
}

/**
 * The source record of a parsed block. Besides the text it keeps the values
 * the block was parsed with, so telling an unchanged block is an identity
 * check of the same strings; the signature text, which would be one more
 * copy of the whole document, is only built when something asks for it.
 */
class ParsedSource implements BlockSource {
  readonly text: string;
  readonly ends: DocumentEnds;
  after?: string;
  next?: BlockSource;
  readonly #parsed: Block;
  #sig: string | undefined;

  constructor(text: string, parsed: Block, ends: DocumentEnds) {
    this.text = text;
    this.ends = ends;
    this.#parsed = parsed;
  }

  /** The gap the block was parsed with (absent counts 0). */
  get parsedGap(): number {
    return this.#parsed.gap ?? 0;
  }

  get sig(): string {
    if (this.#sig === undefined) this.#sig = blockSignature(this.#parsed);
    return this.#sig;
  }

  /** True when the block's fields are those it was parsed with; false means "ask the signature". */
  matches(block: Block): boolean {
    return sameFields(block, this.#parsed);
  }

  /** The same record without its place in the text. */
  detached(): ParsedSource {
    const copy = new ParsedSource(this.text, this.#parsed, this.ends);
    copy.#sig = this.#sig;
    return copy;
  }
}

/** Gives a parsed block its source record. */
export function recordSource(block: Block, text: string, ends: DocumentEnds): BlockSource {
  // Lists are copied so that a list changed in place is not taken for the parsed one.
  return new ParsedSource(text, cloneBlock(block), ends);
}

/** Links a source record to the one of the block that followed it, with the separator read between them. */
export function linkSources(source: BlockSource, after: string, next: BlockSource): void {
  if (source instanceof ParsedSource) {
    source.after = after;
    source.next = next;
  }
}

/**
 * The block as it stands somewhere else in the list: its source still writes
 * its lines, but no longer knows what stood around them, so the blocks it now
 * meets are parted by its gap, and the blocks it left meet as if it had been
 * removed.
 */
export function movedBlock(block: Block): Block {
  const source = block.source;
  if (!source) return block;
  const detached = source instanceof ParsedSource ? source.detached() : { text: source.text, sig: source.sig, ends: source.ends };
  return { ...block, source: detached };
}

/** The separator holds a blank line, not only the line end of the block before it. */
function partsWithBlankLine(separator: string): boolean {
  return separator.indexOf('\n') !== separator.lastIndexOf('\n');
}

export interface ReadSeparator {
  /** What to write between the two blocks. */
  text: string;
  /** True when blocks that stood between the two in the text are gone from the list. */
  joined: boolean;
}

/**
 * What to write between two blocks of the list, from the text they were read
 * from, or null (the gap decides then). When `next` followed `block` there,
 * it is what stood between them. When only blocks that are no longer in the
 * list (`present` tells the sources of those that are) stood between them,
 * the two meet as they would after deleting those blocks' lines by hand: with
 * the first blank lines that stood between them, or touching when they
 * touched all the way, so a tight list stays tight when a line inside it goes.
 * Either only while the gap of `block` is still the one it was read with.
 */
export function sourceSeparator(block: Block, next: Block, present: (source: BlockSource) => boolean): ReadSeparator | null {
  const source = block.source;
  if (!(source instanceof ParsedSource) || source.after === undefined || next.source === undefined) return null;
  if ((block.gap ?? 0) !== source.parsedGap) return null;
  if (source.next === next.source) return { text: source.after, joined: false };
  let chosen = partsWithBlankLine(source.after) ? source.after : null;
  let between = source.next;
  while (between instanceof ParsedSource && between !== next.source && !present(between)) {
    if (between.after === undefined) return null;
    if (chosen === null && partsWithBlankLine(between.after)) chosen = between.after;
    between = between.next;
  }
  if (between !== next.source) return null;
  return { text: chosen ?? source.after, joined: true };
}

function sameList<T>(a: readonly T[] | undefined, b: readonly T[] | undefined): boolean {
  if (a === b) return true;
  if (!a || !b || a.length !== b.length) return false;
  for (let k = 0; k < a.length; k++) if (a[k] !== b[k]) return false;
  return true;
}

function sameFields(block: Block, parsed: Block): boolean {
  return (
    block.type === parsed.type &&
    block.text === parsed.text &&
    block.level === parsed.level &&
    block.ordered === parsed.ordered &&
    block.tone === parsed.tone &&
    block.ratio === parsed.ratio &&
    block.alt === parsed.alt &&
    block.src === parsed.src &&
    block.lang === parsed.lang &&
    block.marker === parsed.marker &&
    block.start === parsed.start &&
    block.indented === parsed.indented &&
    sameList(block.columns, parsed.columns) &&
    sameList(block.lineIndents, parsed.lineIndents) &&
    sameList(block.lineBreaks, parsed.lineBreaks)
  );
}

function hasNonWhiteSpace(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) return true;
  return false;
}

/** The block's source lines while its fields still match what was parsed, else null. */
export function unchangedSource(block: Block): string | null {
  const source = block.source;
  if (!source || !hasNonWhiteSpace(source.text)) return null;
  if (source instanceof ParsedSource && source.matches(block)) return source.text;
  return source.sig === blockSignature(block) ? source.text : null;
}
