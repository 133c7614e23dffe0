// The editor's key rules: indentation with Tab and Shift+Tab, and list, quote
// and fence continuation on Enter. Pure: a key on a text and selection gives
// the rewritten text with the selection to show, or none when the key is left
// to the editor.
import { lineStartAt, type TextEdit, type TextSelection } from './textOperations';

/** Indentation, a bullet or a number with a full stop, at least one blank, the item text. */
export const listItemPattern = /^(\s*)([-*+]|\d+\.)\s+(.*)$/;
/** Indentation, ">", at most one blank, the quoted text. */
export const quoteLinePattern = /^(\s*)>\s?(.*)$/;

export interface RuleKey {
  key: string;
  shiftKey: boolean;
  /** An input method is composing: the key belongs to it. */
  isComposing?: boolean;
  keyCode?: number;
}

/** The key code engines give to keys an input method takes. */
const imeKeyCode = 229;

// Numbers of any length: '99999999999999999999.' goes on as
// '100000000000000000000.', never in exponent notation.
function nextMarker(marker: string): string {
  if (!marker.endsWith('.')) return marker;
  return `${(BigInt(marker.slice(0, -1)) + 1n).toString()}.`;
}

function replaceRange(text: string, from: number, to: number, inserted: string, caret: number): TextEdit {
  return { text: text.slice(0, from) + inserted + text.slice(to), cursor: { start: caret, end: caret } };
}

function tab(text: string, { start, end }: TextSelection, shift: boolean): TextEdit {
  if (!shift) return replaceRange(text, start, end, '  ', start + 2);
  const before = text.slice(lineStartAt(text, start), start);
  const removed = before.endsWith('  ') ? 2 : before.endsWith(' ') ? 1 : 0;
  if (removed === 0) return { text, cursor: { start, end } };
  return replaceRange(text, start - removed, start, '', start - removed);
}

function enter(text: string, caret: number): TextEdit | null {
  const lineStart = lineStartAt(text, caret);
  const before = text.slice(lineStart, caret);
  const item = listItemPattern.exec(before);
  if (item) {
    const [, indent, marker, rest] = item;
    // An empty item ends the list: its marker goes and no line is started.
    if (rest!.trim() === '') return replaceRange(text, lineStart, caret, '', lineStart);
    const inserted = `\n${indent}${nextMarker(marker!)} `;
    return replaceRange(text, caret, caret, inserted, caret + inserted.length);
  }
  const quote = quoteLinePattern.exec(before);
  if (quote && quote[2]!.trim() !== '') {
    const inserted = `\n${quote[1]}> `;
    return replaceRange(text, caret, caret, inserted, caret + inserted.length);
  }
  if (before.trim() === '```') {
    const inserted = '\n```\n';
    return replaceRange(text, caret, caret, inserted, caret + inserted.length);
  }
  return null;
}

/**
 * The rule a key takes, or none. Only the key name and Shift count. Tab is
 * always taken, also when nothing changes; nothing is taken while an input
 * method composes, so the Enter that commits a composition adds no item.
 */
export function applyKeyRule(text: string, selection: TextSelection, key: RuleKey): TextEdit | null {
  if (key.isComposing || key.keyCode === imeKeyCode) return null;
  if (key.key === 'Tab') return tab(text, selection, key.shiftKey);
  if (key.key === 'Enter' && !key.shiftKey && selection.start === selection.end) return enter(text, selection.start);
  return null;
}
