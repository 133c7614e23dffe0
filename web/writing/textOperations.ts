// The formatting commands of writing mode as pure functions from the text and
// the selection to a new text and selection. Offsets count UTF-16 code units,
// as the editor's selection does; lines end at line feeds.
import { isFenceLine } from './fences';

/** Offsets into the document text; start <= end, equal values are a caret. */
export interface TextSelection {
  start: number;
  end: number;
}

export interface TextEdit {
  /** The whole new document text. */
  text: string;
  /** The selection to show afterwards. */
  cursor?: TextSelection;
}

/** An operation the shell's applyEdit runs; none means nothing changes. */
export type TextOperation = (text: string, selection: TextSelection) => TextEdit | null;

export const headingPrefixes: readonly string[] = ['# ', '## ', '### '];

export function lineStartAt(text: string, offset: number): number {
  if (offset <= 0) return 0;
  return text.lastIndexOf('\n', offset - 1) + 1;
}

export function lineEndAt(text: string, offset: number): number {
  const at = text.indexOf('\n', Math.max(0, offset));
  return at === -1 ? text.length : at;
}

interface LineBlock {
  start: number;
  end: number;
  lines: string[];
}

function lineBlock(text: string, selection: TextSelection): LineBlock {
  const start = lineStartAt(text, selection.start);
  const end = lineEndAt(text, selection.end);
  return { start, end, lines: text.slice(start, end).split('\n') };
}

function rebuild(text: string, block: LineBlock, lines: readonly string[], cursorStart: number): TextEdit {
  const joined = lines.join('\n');
  return {
    text: text.slice(0, block.start) + joined + text.slice(block.end),
    cursor: { start: block.start + cursorStart, end: block.start + joined.length },
  };
}

export function isBlank(line: string): boolean {
  return line.trim() === '';
}

// A pattern handed in with the global or sticky flag would carry its match
// position from one line to the next.
function singleMatch(pattern: RegExp): RegExp {
  return pattern.global || pattern.sticky ? new RegExp(pattern.source, pattern.flags.replace(/[gy]/g, '')) : pattern;
}

export function prefixLines(text: string, selection: TextSelection, prefix: string | ((index: number) => string)): TextEdit {
  const block = lineBlock(text, selection);
  const prefixOf = typeof prefix === 'string' ? () => prefix : prefix;
  const lines = block.lines.map((line, i) => prefixOf(i) + line);
  return rebuild(text, block, lines, prefixOf(0).length);
}

export function stripLinePrefix(text: string, selection: TextSelection, pattern: RegExp): TextEdit | null {
  const re = singleMatch(pattern);
  const block = lineBlock(text, selection);
  if (!block.lines.every((line) => re.test(line) || isBlank(line))) return null;
  const lines = block.lines.map((line) => line.replace(re, ''));
  return rebuild(text, block, lines, 0);
}

export function toggleWrap(text: string, selection: TextSelection, marker: string): TextEdit {
  const { start, end } = selection;
  const s = text.slice(start, end);
  const m = marker.length;
  const before = text.slice(0, start);
  const after = text.slice(end);
  if (s.length > 2 * m && s.startsWith(marker) && s.endsWith(marker)) {
    const inner = s.slice(m, s.length - m);
    return { text: before + inner + after, cursor: { start, end: start + inner.length } };
  }
  return { text: before + marker + s + marker + after, cursor: { start: start + m, end: start + m + s.length } };
}

export function insertAtSelection(text: string, selection: TextSelection, inserted: string, caretOffset?: number): TextEdit {
  const caret = selection.start + (caretOffset ?? inserted.length);
  return {
    text: text.slice(0, selection.start) + inserted + text.slice(selection.end),
    cursor: { start: caret, end: caret },
  };
}

/**
 * The piece as a paragraph of its own: after the line that holds the end of
 * the selection (a piece glued to a line, a closing fence's for one, would
 * change what that line is), after the closing fence when that line is in a
 * fenced block, with a blank line on each side where there is none. The caret
 * goes after the piece.
 */
export function insertAsParagraph(text: string, selection: TextSelection, piece: string): TextEdit {
  let at = lineEndAt(text, selection.end);
  // Whether the line ends inside a fenced block (every fence line up to it
  // opens or closes one), and where that block's opening line starts.
  let opening = -1;
  for (let start = 0; start <= at; start = lineEndAt(text, start) + 1) {
    if (isFenceLine(text.slice(start, lineEndAt(text, start)))) opening = opening === -1 ? start : -1;
  }
  if (opening !== -1) {
    // Out past the closing fence; a block that never closes runs to the end, so the piece goes before it.
    let closing = -1;
    for (let start = at + 1; start < text.length && closing === -1; start = lineEndAt(text, start) + 1) {
      if (isFenceLine(text.slice(start, lineEndAt(text, start)))) closing = lineEndAt(text, start);
    }
    at = closing !== -1 ? closing : Math.max(0, opening - 1);
  }
  const before = text.slice(0, at);
  const after = text.slice(at);
  const lead = before === '' || before.endsWith('\n\n') ? '' : before.endsWith('\n') ? '\n' : '\n\n';
  const trail = after === '' ? '\n' : after.startsWith('\n\n') ? '' : after.startsWith('\n') ? '\n' : '\n\n';
  const caret = at + lead.length + piece.length;
  return { text: before + lead + piece + trail + after, cursor: { start: caret, end: caret } };
}

const headingMarks = /^#{1,6}\s+/;

export function toggleHeading(text: string, selection: TextSelection, level: number): TextEdit {
  const prefix = headingPrefixes[level - 1] ?? '# ';
  const stripped = stripLinePrefix(text, selection, headingMarks);
  if (stripped === null) return prefixLines(text, selection, prefix);
  const lines = lineBlock(text, selection).lines;
  if (lines.every((line) => isBlank(line) || line.startsWith(prefix))) return stripped;
  return prefixLines(stripped.text, stripped.cursor!, prefix);
}

const orderedMarker = /^\s*\d+\.\s+/;
const bulletMarker = /^\s*[-*+]\s+/;

export function toggleList(text: string, selection: TextSelection, ordered: boolean): TextEdit {
  const stripped = stripLinePrefix(text, selection, ordered ? orderedMarker : bulletMarker);
  if (stripped !== null) return stripped;
  return prefixLines(text, selection, ordered ? (i) => `${i + 1}. ` : '- ');
}

// \x60 is the backtick (three of them open a fence), written so no plain-text reader takes it for a template literal.
const blockStart = /^(#{1,6}\s|>|[-*+]\s|\d+\.\s|\x60{3}|---)/;
// "* * *" and "- - -" are rules; rewriting their first mark would turn them into list items.
const thematicBreak = /^ {0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$/;

function tidyLine(line: string): string {
  const stripped = line.replace(/[ \t]+$/, '');
  // Two or more spaces before the line end are a hard break: they stay, as two.
  const hardBreak = stripped !== line && / {2}$/.test(line) && !isBlank(stripped);
  let out = stripped;
  if (!thematicBreak.test(out)) out = out.replace(/^(\s*)[*-][ \t]+/, '$1- ');
  out = out.replace(/^(\s*\d+\.)[ \t]+/, '$1 ');
  return hardBreak ? `${out}  ` : out;
}

/**
 * Tidies the whole document: line ends, trailing blanks, bullet marks, the
 * space after ordered marks, an empty line before headings and blocks, at
 * most one empty line anywhere. Lines inside fenced code are left as they are.
 * A second run changes nothing.
 */
export function tidyMarkdown(text: string): string {
  const input = text.replace(/\r\n/g, '\n').split('\n');
  // Each emitted line, and whether it is code that no rule may touch.
  const out: string[] = [];
  const code: boolean[] = [];
  const emit = (line: string, isCode: boolean) => {
    out.push(line);
    code.push(isCode);
  };
  let inFence = false;
  for (const raw of input) {
    if (inFence) {
      if (isFenceLine(raw)) {
        inFence = false;
        emit(raw.replace(/[ \t]+$/, ''), false);
      } else {
        emit(raw, true);
      }
      continue;
    }
    const line = tidyLine(raw);
    const prev = out.length > 0 ? out[out.length - 1]! : '';
    const prevBlank = isBlank(prev);
    if (!prevBlank && (line.startsWith('#') || (blockStart.test(line) && !blockStart.test(prev)))) emit('', false);
    emit(line, false);
    if (isFenceLine(line)) inFence = true;
  }
  return joinCollapsed(out, code);
}

// At most one empty line between lines, none at the start, and at most two
// line feeds at the end; empty lines of code are kept.
function joinCollapsed(lines: readonly string[], code: readonly boolean[]): string {
  let end = lines.length;
  while (end > 0 && lines[end - 1] === '' && !code[end - 1]) end--;
  const trailing = Math.min(lines.length - end, 2);
  const kept: string[] = [];
  let emptyRun = 0;
  for (let i = 0; i < end; i++) {
    const empty = lines[i] === '' && !code[i];
    if (empty) {
      if (kept.length === 0 || emptyRun >= 1) continue;
      emptyRun++;
    } else {
      emptyRun = 0;
    }
    kept.push(lines[i]!);
  }
  if (kept.length === 0) return '';
  for (let i = 0; i < trailing; i++) kept.push('');
  return kept.join('\n');
}
