// From the model's answer to the text a block can take: the wrappings models
// add (a fence, a label, quotation marks) are taken off, then the text is
// fitted to the block's type.
import { cutCodeUnits, type Block } from '../../blocks';
import { rewriteLengthLimits } from './rewriteActions';

// \x60 is the backtick, written so no plain-text reader takes it for a template literal.
const FIRST_FENCE = /\x60{3}[A-Za-z]*\n([\s\S]*?)\x60{3}/;
// The white space after the colon is left to the trim, so code keeps the indentation of the line after it.
const LABEL = /^(?:改写后|改写|新版本|结果|输出)\s*[:：]/;
const QUOTE_PAIRS: ReadonlyArray<readonly [string, string]> = [
  ['「', '」'],
  ['『', '』'],
  ['“', '”'],
  ['"', '"'],
  ["'", "'"],
];
/** One list marker (bullet or number) at the start of a line, with the white space after it. */
const LINE_MARKER = /^(?:[-*+•]|\d+[.)、])\s+/;
const LEADING_BULLET = /^[-*+]\s+/;

/**
 * Code keeps the indentation of its first line: only blank lines before it
 * and white space after the text go. Everything else is trimmed.
 */
function trimEnds(text: string, keepIndent: boolean): string {
  return keepIndent ? text.replace(/^\s*\n/, '').trimEnd() : text.trim();
}

/** The steps of cleaning; `keepIndent` trims only the ends of lines that are not indentation. */
function clean(answer: string, keepIndent: boolean): string {
  let text = trimEnds(answer.replace(/\r\n?/g, '\n'), keepIndent);
  const fence = FIRST_FENCE.exec(text);
  if (fence) {
    text = trimEnds(fence[1], keepIndent);
    if (text === '') return '';
  }
  const label = LABEL.exec(text);
  if (label) {
    // Text on the label's own line has no indentation to keep.
    const rest = text.slice(label[0].length);
    text = trimEnds(/^[ \t]*(?:\n|$)/.test(rest) ? rest : rest.trimStart(), keepIndent);
  }
  for (const [open, close] of QUOTE_PAIRS) {
    if (text.length > open.length + close.length && text.startsWith(open) && text.endsWith(close)) {
      return trimEnds(text.slice(open.length, text.length - close.length), keepIndent);
    }
  }
  return text;
}

/** The answer without a fence around it, a leading label or one pair of quotation marks. */
export function cleanRewriteOutput(answer: string): string {
  return clean(answer, false);
}

function nonEmptyLines(text: string): string[] {
  return text
    .split('\n')
    .map((line) => line.trim())
    .filter((line) => line !== '');
}

const collapseSpaces = (text: string) => text.replace(/[ \t]+/g, ' ');

/** The answer as a text for the block; empty when nothing usable is left. */
export function fitRewriteToBlock(answer: string, block: Block): string {
  // Code: runs of spaces are indentation, a line's leading "-" is code, blank lines stay.
  if (block.type === 'code') return clean(answer, true);
  const cleaned = cleanRewriteOutput(answer);
  if (cleaned === '') return '';
  let text: string;
  if (block.type === 'heading' || block.type === 'image') {
    text = nonEmptyLines(cleaned).join(' ');
  } else if (block.type === 'list') {
    // One item per line, each without the marker the model put in front.
    text = nonEmptyLines(cleaned)
      .map((line) => line.replace(LINE_MARKER, '').trim())
      .filter((line) => line !== '')
      .join('\n');
  } else {
    text = cleaned.replace(/\n{3,}/g, '\n\n').trim();
  }
  text = collapseSpaces(text).trim();
  // A list has had its one marker per line taken off already.
  if (block.type !== 'list') text = text.replace(LEADING_BULLET, '').trim();
  const limit = rewriteLengthLimits[block.type];
  if (limit !== undefined && text.length > limit) text = cutCodeUnits(text, limit).trim();
  return text;
}

/** The patch that applies a result: an image's caption, else the text. */
export function rewritePatch(block: Block, text: string): Partial<Block> {
  return block.type === 'image' ? { alt: text } : { text };
}
