// Texts with their selection written in: "|" is a caret, "[" and "]" the ends
// of a selection. For tables of editing cases.
import type { TextSelection } from './textOperations';

export function marked(source: string): { text: string; selection: TextSelection } {
  const caret = source.indexOf('|');
  if (caret !== -1) return { text: source.slice(0, caret) + source.slice(caret + 1), selection: { start: caret, end: caret } };
  const open = source.indexOf('[');
  const close = source.indexOf(']');
  if (open === -1 || close < open) throw new Error(`no selection marked in ${JSON.stringify(source)}`);
  return {
    text: source.slice(0, open) + source.slice(open + 1, close) + source.slice(close + 1),
    selection: { start: open, end: close - 1 },
  };
}

export function mark(text: string, selection: TextSelection | undefined): string {
  if (!selection) return text;
  const { start, end } = selection;
  if (start === end) return `${text.slice(0, start)}|${text.slice(start)}`;
  return `${text.slice(0, start)}[${text.slice(start, end)}]${text.slice(end)}`;
}
