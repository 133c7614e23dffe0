// Blocks -> Markdown text. A block whose fields still match its signature is
// written as its source lines; anything else is written from its fields.
// Between two blocks that stood next to each other in the text they were read
// from, what stood there is written again as read (touching blocks stay
// touching): a Markdown renderer reads many of those places differently once a
// blank line is put in ("Title" over "-----", a lazy quote line, a tight list).
// Blocks that meet because the blocks between them went (removed, or moved
// elsewhere) meet as a writer deleting those lines would leave them.

import {
  type Block,
  type BlockSource,
  fenceMarker,
  zeroWidthPlaceholder,
} from './model';
import {
  isBlankBlockText,
  isFenceLine,
  isWhiteSpaceCode,
  withHardBreaks,
} from './text';
import { unchangedSource, sourceSeparator } from './sources';
import { parseBlocks } from './parse';

/** Integer value limited to lo..hi; absent or not a number gives the fallback. */
function limitInt(value: number | undefined, lo: number, hi: number, fallback: number): number {
  if (value == null || !Number.isFinite(value)) return fallback;
  return Math.min(hi, Math.max(lo, Math.trunc(value)));
}

/** True when the block would be written as indented code rather than a fence. */
function writesIndented(block: Block): boolean {
  return block.indented === true && (block.text ?? '').trim() !== '';
}

function writeCode(block: Block): string {
  const text = block.text ?? '';
  if (writesIndented(block)) {
    return text
      .split('\n')
      .map((line) => (line === '' ? '' : '    ' + line))
      .join('\n');
  }
  return fenceMarker + (block.lang ?? '') + '\n' + text + '\n' + fenceMarker;
}

function writeList(block: Block, body: string): string {
  const marker = block.marker === '*' || block.marker === '+' ? block.marker : '-';
  const first = limitInt(block.start, 1, 9999, 1);
  const lines = withHardBreaks(body, block.lineBreaks);
  const out: string[] = new Array(lines.length);
  for (let k = 0; k < lines.length; k++) {
    const indent = ' '.repeat(limitInt(block.lineIndents?.[k], 0, 16, 0));
    const mark = block.ordered === true ? `${first + k}. ` : `${marker} `;
    const line = lines[k];
    out[k] = indent + mark + (isBlankBlockText(line) ? zeroWidthPlaceholder : line);
  }
  return out.join('\n');
}

/** The block's Markdown, without the blank lines around it. */
export function serializeBlock(block: Block): string {
  return unchangedSource(block) ?? writeFields(block);
}

function writeFields(block: Block): string {
  const text = block.text ?? '';
  const body = isBlankBlockText(text) ? zeroWidthPlaceholder : text;
  switch (block.type) {
    case 'divider':
      return '---';
    case 'image':
      return '![' + (block.alt ?? '') + '](' + (block.src ?? '') + ')';
    case 'code':
      return writeCode(block);
    case 'callout':
      return '::: ' + (block.tone || 'note') + '\n' + body + '\n:::';
    case 'columns': {
      const columns = block.columns && block.columns.length >= 2 ? block.columns : ['', ''];
      const written = columns.map((c) => (isBlankBlockText(c) ? zeroWidthPlaceholder : c));
      return '::: columns ' + (block.ratio || '1:1') + '\n' + written.join('\n---\n') + '\n:::';
    }
    case 'heading':
      return '#'.repeat(limitInt(block.level, 1, 3, 2)) + ' ' + body;
    case 'list':
      return writeList(block, body);
    case 'quote':
      return withHardBreaks(body, block.lineBreaks)
        .map((line) => '> ' + line)
        .join('\n');
    default:
      return withHardBreaks(body, block.lineBreaks).join('\n');
  }
}

/** Separators written from a gap: one to three blank lines. */
const SEPARATORS = ['', '\n\n', '\n\n\n', '\n\n\n\n'];

function isBlankWritten(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) return false;
  return true;
}

/** The text up to the end of its first line that is not blank (all of it when there is none). */
function headOf(text: string): string {
  let from = 0;
  for (;;) {
    const end = text.indexOf('\n', from);
    if (end < 0) return text;
    if (!isBlankWritten(text.slice(from, end))) return text.slice(0, end);
    from = end + 1;
  }
}

function sameSources(parsed: readonly Block[], from: number, expected: readonly Block[]): boolean {
  for (let k = 0; k < expected.length; k++) {
    if (parsed[from + k].source!.text !== expected[k].source!.text) return false;
  }
  return true;
}

/** The last block of `left` and the first of `right` read as one list, or one quote, holding both. */
function runOnAsOne(joined: readonly Block[], left: readonly Block[], separator: string, right: readonly Block[]): boolean {
  const a = left[left.length - 1];
  const b = right[0];
  const merged = joined[left.length - 1];
  return (
    a !== undefined &&
    b !== undefined &&
    joined.length === left.length + right.length - 1 &&
    (merged.type === 'list' || merged.type === 'quote') &&
    a.type === merged.type &&
    b.type === merged.type &&
    merged.source!.text === a.source!.text + separator + b.source!.text &&
    sameSources(joined, 0, left.slice(0, -1)) &&
    sameSources(joined, left.length, right.slice(1))
  );
}

/**
 * True when `before`, the separator and `after` read back as the blocks of
 * `before` followed by those of `after`: the separator as read is kept next to
 * a changed block only where it still parts the two (a paragraph directly
 * above a line that no longer starts a block would swallow it). Parsing reads
 * forward only, so the head of `after` decides where `before` ends.
 *
 * Blocks that meet because the lines between them went may also run on as
 * one list or one quote: deleting a line inside a tight list leaves the list
 * tight, as a renderer read it all along. Only paragraphs and code are kept
 * from running into each other.
 */
function partsCleanly(before: string, separator: string, after: string, mayRunOn = false): boolean {
  const head = headOf(after);
  const joined = parseBlocks(before + separator + head);
  const left = parseBlocks(before);
  const right = parseBlocks(head);
  if (joined.length === left.length + right.length && sameSources(joined, 0, left) && sameSources(joined, left.length, right)) return true;
  return mayRunOn && runOnAsOne(joined, left, separator, right);
}

/**
 * The document's Markdown: the blocks with what stood between them, or their
 * gaps; before the first block and after the last what stood around the
 * blocks of the text they were read from (a new block list has nothing there).
 */
export function serializeBlocks(blocks: readonly Block[]): string {
  // Needed only where blocks meet that did not follow each other in the text.
  let sources: Set<BlockSource> | null = null;
  const present = (source: BlockSource) => {
    if (sources === null) {
      sources = new Set();
      for (const block of blocks) if (block.source) sources.add(block.source);
    }
    return sources.has(source);
  };
  const parts: string[] = [];
  let prev: Block | null = null;
  let prevWritten = '';
  let prevKept = false;
  for (const block of blocks) {
    const source = unchangedSource(block);
    const written = source ?? writeFields(block);
    if (isBlankWritten(written)) continue;
    const kept = source !== null;
    if (prev !== null) {
      const read = sourceSeparator(prev, block, present);
      // Blocks that meet only now may read as one: they are tested like a changed block.
      const useRead = read !== null && ((prevKept && kept && !read.joined) || partsCleanly(prevWritten, read.text, written, read.joined));
      parts.push(useRead ? read!.text : SEPARATORS[limitInt(prev.gap, 1, 3, 1)]);
    }
    parts.push(written);
    prev = block;
    prevWritten = written;
    prevKept = kept;
  }
  if (prev === null) return '';
  // The ends belong to the text the blocks were read from, not to its first
  // and last block: converting the last block, or inserting after it, keeps
  // the document's final line end. Blocks read from elsewhere (an asset's)
  // come after the document's own.
  const ends = blocks.find((block) => block.source?.ends !== undefined)?.source?.ends;
  return (ends?.lead ?? '') + parts.join('') + (ends?.trail ?? '');
}

/**
 * For a code block that will be written from its fields: the 0-based index of
 * the first text line that the parser would read as the end of the code (a
 * line beginning with the fence marker inside a fence; for indented code, a
 * first line that would open a fence), or -1.
 *
 * The dialect closes a fence at any line that begins with the marker, whatever
 * the length of the opening fence, so a longer fence cannot protect such a
 * line. The text is written as it stands and the block editor warns instead.
 */
export function fenceBreakingLine(block: Block): number {
  if (block.type !== 'code' || unchangedSource(block) !== null) return -1;
  const lines = (block.text ?? '').split('\n');
  if (writesIndented(block)) {
    const first = lines.findIndex((line) => line.trim() !== '');
    return first >= 0 && isFenceLine(lines[first]) ? first : -1;
  }
  return lines.findIndex(isFenceLine);
}
