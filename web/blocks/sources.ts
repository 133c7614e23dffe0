// What a parsed block remembers of the text it was read from: its lines, a
// signature of its fields and its place between the blocks around it, so the
// writer (serialize.ts) can give an untouched block its exact lines back and
// write what stood between two blocks as it was read.
import { cloneBlock, type Block, type BlockSource, type DocumentEnds } from './model';
import { isWhiteSpaceCode } from './text';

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
