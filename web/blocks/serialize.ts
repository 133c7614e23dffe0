// Blocks -> Markdown text. A block whose fields still match its signature is
// written as its source lines; anything else is written from its fields.

import {
  type Block,
  fenceMarker,
  isBlankBlockText,
  isFenceLine,
  isWhiteSpaceCode,
  unchangedSource,
  withHardBreaks,
  zeroWidthPlaceholder,
} from './model';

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
  const source = unchangedSource(block);
  if (source !== null) return source;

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

/** The document's Markdown: blocks apart by their gaps (1 to 3 blank lines), no final line end. */
const SEPARATORS = ['', '\n\n', '\n\n\n', '\n\n\n\n'];

function isBlankWritten(text: string): boolean {
  for (let i = 0; i < text.length; i++) if (!isWhiteSpaceCode(text.charCodeAt(i))) return false;
  return true;
}

export function serializeBlocks(blocks: readonly Block[]): string {
  const parts: string[] = [];
  let prevGap = 0;
  for (const block of blocks) {
    const written = serializeBlock(block);
    if (isBlankWritten(written)) continue;
    if (parts.length > 0) parts.push(SEPARATORS[prevGap]);
    parts.push(written);
    prevGap = limitInt(block.gap, 1, 3, 1);
  }
  return parts.join('');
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
