// Markdown text -> blocks. One forward pass over the lines; the only step back
// is giving trailing blank lines of indented code back as the block's gap.
//
// The line patterns are matched by hand rather than with the equivalent
// regular expressions: a pattern such as ^#{1,6}\s+(.*)$ backtracks
// quadratically over a long run of spaces followed by a CR, and the shell
// parses the whole document on every keystroke.

import {
  type Block,
  type ListMarker,
  containerMarker,
  createBlock,
  fenceMarker,
  isCalloutTone,
  normalizeRatio,
} from './model';
import {
  hasHardBreak,
  hasLineTerminator,
  isFenceLine,
  isWhiteSpaceCode,
  leadingWhiteSpace,
  lineIndentWidth,
  parseImageLine,
  splitWords,
  stripPlaceholders,
} from './text';
import { linkSources, recordSource } from './sources';

const HASH = 0x23;
const DOT = 0x2e;

function isDigitCode(c: number): boolean {
  return c >= 0x30 && c <= 0x39;
}

function skipWhiteSpace(text: string, from: number): number {
  let i = from;
  while (i < text.length && isWhiteSpaceCode(text.charCodeAt(i))) i++;
  return i;
}

/** Number of # marks that open a heading (`^#{1,6}\s`), or 0. */
function headingMarks(t: string): number {
  let n = 0;
  while (n < t.length && t.charCodeAt(n) === HASH) n++;
  if (n < 1 || n > 6 || n >= t.length) return 0;
  return isWhiteSpaceCode(t.charCodeAt(n)) ? n : 0;
}

/** `^[-*+]\s` */
function opensBullet(t: string): boolean {
  const c = t.charCodeAt(0);
  return (c === 0x2d || c === 0x2a || c === 0x2b) && t.length > 1 && isWhiteSpaceCode(t.charCodeAt(1));
}

/** Length of the digits of `^\d+\.\s`, or 0. */
function numberDigits(t: string): number {
  let n = 0;
  while (n < t.length && isDigitCode(t.charCodeAt(n))) n++;
  if (n === 0 || t.charCodeAt(n) !== DOT || n + 1 >= t.length) return 0;
  return isWhiteSpaceCode(t.charCodeAt(n + 1)) ? n : 0;
}

/**
 * The `(.*)$` after a marker and its white space: the rest when no line
 * terminator stands in it, else null. Taking all of the white space first is
 * exact: any shorter split leaves a longer rest holding the same terminator.
 */
function restOfLine(t: string, markerEnd: number): string | null {
  const from = skipWhiteSpace(t, markerEnd);
  return hasLineTerminator(t, from) ? null : t.slice(from);
}

function matchHeading(t: string): { level: number; text: string } | null {
  const marks = headingMarks(t);
  if (marks === 0) return null;
  const rest = restOfLine(t, marks);
  return rest === null ? null : { level: Math.min(3, marks), text: rest.trim() };
}

function matchBullet(t: string): string | null {
  return opensBullet(t) ? restOfLine(t, 1) : null;
}

function matchNumbered(t: string): { number: string; text: string } | null {
  const digits = numberDigits(t);
  if (digits === 0) return null;
  const rest = restOfLine(t, digits + 1);
  return rest === null ? null : { number: t.slice(0, digits), text: rest };
}

/** `^(-{3,}|\*{3,}|_{3,})$` */
function isThematicBreak(t: string): boolean {
  if (t.length < 3) return false;
  const c = t.charCodeAt(0);
  if (c !== 0x2d && c !== 0x2a && c !== 0x5f) return false;
  for (let i = 1; i < t.length; i++) if (t.charCodeAt(i) !== c) return false;
  return true;
}

function startsBlockTrimmed(t: string): boolean {
  if (t === '') return true;
  switch (t.charCodeAt(0)) {
    case 0x60: // `
      return t.startsWith(fenceMarker);
    case 0x3a: // :
      return t.startsWith(containerMarker);
    case 0x3e: // >
      return true;
    case HASH:
      return headingMarks(t) > 0;
    case 0x2d: // -
    case 0x2a: // *
      return isThematicBreak(t) || opensBullet(t);
    case 0x2b: // +
      return opensBullet(t);
    case 0x5f: // _
      return isThematicBreak(t);
    case 0x21: // !
      return parseImageLine(t) !== null;
    default:
      return isDigitCode(t.charCodeAt(0)) && numberDigits(t) > 0;
  }
}

/** True when the line would open a block of its own, so a paragraph stops before it. */
export function startsBlock(line: string): boolean {
  return startsBlockTrimmed(line.trim());
}

/** Column texts of a columns container: "---" lines cut; always at least two. */
export function splitColumns(lines: readonly string[]): string[] {
  const columns: string[] = [];
  let current: string[] = [];
  for (const line of lines) {
    if (line.trim() === '---') {
      columns.push(current.join('\n').trim());
      current = [];
    } else {
      current.push(line);
    }
  }
  columns.push(current.join('\n').trim());
  while (columns.length < 2) columns.push('');
  return columns;
}

function removeCodeIndent(line: string): string {
  if (line.startsWith('    ')) return line.slice(4);
  if (line.charCodeAt(0) === 0x09) return line.slice(1);
  return line;
}

export function parseBlocks(markdown: string): Block[] {
  const text = markdown.includes('\r\n') ? markdown.replace(/\r\n/g, '\n') : markdown;
  const lines = text.split('\n');
  const count = lines.length;
  // Offset of each line in the text, so that a run of lines is one slice of
  // it rather than a joined copy: large documents are parsed on every change.
  const starts = new Array<number>(count + 1);
  starts[0] = 0;
  for (let k = 0; k < count; k++) starts[k + 1] = starts[k] + lines[k].length + 1;
  /** Lines from..to-1 joined with LF. */
  const span = (from: number, to: number): string => (to <= from ? '' : text.slice(starts[from], starts[to] - 1));

  const blocks: Block[] = [];
  const sources: string[] = [];
  /** First line and the line after the last one of each block. */
  const ranges: number[] = [];
  let i = 0;

  const push = (block: Block, from: number, to: number): void => {
    blocks.push(block);
    sources.push(span(from, to));
    ranges.push(from, to);
  };

  while (i < count) {
    const raw = lines[i];
    const t = raw.trim();
    const first = t.charCodeAt(0);

    // Blank line: counts towards the gap of the block before it.
    if (t === '') {
      const prev = blocks[blocks.length - 1];
      if (prev && (prev.gap ?? 0) < 3) prev.gap = (prev.gap ?? 0) + 1;
      i += 1;
      continue;
    }

    // Fenced code: any line that begins with the marks closes, whatever follows them.
    if (first === 0x60 && t.startsWith(fenceMarker)) {
      let j = i + 1;
      while (j < count && !isFenceLine(lines[j])) j++;
      const block = createBlock('code');
      block.lang = t.slice(3).trim();
      block.text = span(i + 1, j);
      const end = j < count ? j + 1 : count;
      push(block, i, end);
      i = end;
      continue;
    }

    // Callouts and columns.
    if (first === 0x3a && t.startsWith(containerMarker)) {
      const kind = t.slice(3).trim();
      let j = i + 1;
      while (j < count && lines[j].trim() !== containerMarker) j++;
      let block: Block;
      if (kind.startsWith('columns')) {
        block = createBlock('columns');
        block.ratio = normalizeRatio(splitWords(kind)[1]);
        block.columns = splitColumns(lines.slice(i + 1, j));
      } else {
        block = createBlock('callout');
        block.tone = isCalloutTone(kind) ? kind : 'note';
        block.text = span(i + 1, j).trim();
      }
      const end = j < count ? j + 1 : count;
      push(block, i, end);
      i = end;
      continue;
    }

    if (isThematicBreak(t)) {
      push(createBlock('divider'), i, i + 1);
      i += 1;
      continue;
    }

    if (first === 0x21) {
      const image = parseImageLine(t);
      if (image) {
        const block = createBlock('image');
        block.alt = image.alt;
        block.src = image.src;
        push(block, i, i + 1);
        i += 1;
        continue;
      }
    }

    if (first === HASH) {
      const heading = matchHeading(t);
      if (heading) {
        const block = createBlock('heading');
        block.level = heading.level;
        block.text = heading.text;
        push(block, i, i + 1);
        i += 1;
        continue;
      }
    }

    if (first === 0x3e) {
      const texts: string[] = [];
      const flags: boolean[] = [];
      let j = i;
      for (; j < count; j++) {
        const line = lines[j];
        const lt = line.trim();
        if (lt.charCodeAt(0) !== 0x3e) break;
        const afterMark = lt.length > 1 && isWhiteSpaceCode(lt.charCodeAt(1)) ? 2 : 1;
        texts.push(lt.slice(afterMark));
        flags.push(hasHardBreak(line));
      }
      const block = createBlock('quote');
      block.text = texts.join('\n');
      if (flags.includes(true)) block.lineBreaks = flags;
      push(block, i, j);
      i = j;
      continue;
    }

    const bullet = matchBullet(t);
    const numbered = bullet === null ? matchNumbered(t) : null;
    if (bullet !== null || numbered !== null) {
      const ordered = numbered !== null;
      const items: string[] = [];
      const indents: number[] = [];
      const flags: boolean[] = [];
      let j = i;
      for (; j < count; j++) {
        const line = lines[j];
        let item: string | null;
        if (j === i) item = ordered ? numbered!.text : bullet;
        else item = ordered ? (matchNumbered(line.trim())?.text ?? null) : matchBullet(line.trim());
        if (item === null) break;
        items.push(item);
        indents.push(Math.min(16, leadingWhiteSpace(line)));
        flags.push(hasHardBreak(line));
      }
      const block = createBlock('list');
      block.ordered = ordered;
      block.text = items.join('\n');
      block.lineIndents = indents;
      if (flags.includes(true)) block.lineBreaks = flags;
      if (ordered) {
        const start = Number(numbered!.number);
        if (Number.isFinite(start) && start !== 1) block.start = start;
      } else {
        block.marker = t[0] as ListMarker;
      }
      push(block, i, j);
      i = j;
      continue;
    }

    if (lineIndentWidth(raw) >= 4) {
      const texts: string[] = [];
      let j = i;
      for (; j < count; j++) {
        const line = lines[j];
        if (line.trim() === '') texts.push('');
        else if (lineIndentWidth(line) < 4) break;
        else texts.push(removeCodeIndent(line));
      }
      while (texts.length > 0 && texts[texts.length - 1] === '' && j > i + 1) {
        texts.pop();
        j -= 1;
      }
      const block = createBlock('code');
      block.indented = true;
      block.text = texts.join('\n');
      push(block, i, j);
      i = j;
      continue;
    }

    // Paragraph: always takes its first line, so every step moves forward.
    const texts = [t];
    const flags = [hasHardBreak(raw)];
    let trimmed = t.length !== raw.length;
    let j = i + 1;
    for (; j < count; j++) {
      const line = lines[j];
      const lt = line.trim();
      if (startsBlockTrimmed(lt)) break;
      texts.push(lt);
      flags.push(hasHardBreak(line));
      if (lt.length !== line.length) trimmed = true;
    }
    const block = createBlock('paragraph');
    block.text = trimmed ? texts.join('\n') : span(i, j);
    if (flags.includes(true)) block.lineBreaks = flags;
    push(block, i, j);
    i = j;
  }

  const ends =
    blocks.length === 0
      ? { lead: '', trail: '' }
      : { lead: text.slice(0, starts[ranges[0]]), trail: text.slice(starts[ranges[ranges.length - 1]] - 1) };
  for (let k = 0; k < blocks.length; k++) {
    const block = blocks[k];
    if (block.type !== 'code') {
      block.text = stripPlaceholders(block.text);
      if (block.columns) block.columns = block.columns.map(stripPlaceholders);
    }
    block.id = `${block.type}-${k + 1}`;
    block.source = recordSource(block, sources[k], ends);
    if (k > 0) {
      // From the line end of the previous block's last line to this block's first line.
      const after = text.slice(starts[ranges[2 * k - 1]] - 1, starts[ranges[2 * k]]);
      linkSources(blocks[k - 1].source!, after, block.source);
    }
  }
  return blocks;
}
