import { describe, expect, it } from 'vitest';
import { editInLineEnding, keepingLineEnding, lineEndingOf } from './lineEnding';
import { insertAsParagraph, insertAtSelection, toggleHeading, toggleList, type TextOperation } from './textOperations';

// The caret or selection is written into the text as "|" (a caret) or "[" and "]".
function marked(text: string): { text: string; start: number; end: number } {
  const caret = text.indexOf('|');
  if (caret !== -1) return { text: text.replace('|', ''), start: caret, end: caret };
  const start = text.indexOf('[');
  const end = text.indexOf(']') - 1;
  return { text: text.replace('[', '').replace(']', ''), start, end };
}

describe('lineEndingOf', () => {
  it.each([
    ['a\r\nb\nc', '\r\n'],
    ['a\nb\r\nc', '\n'],
    ['\r\n', '\r\n'],
    ['x\r\n', '\r\n'],
    ['one line', '\n'],
    ['', '\n'],
  ])('%j ends its lines in %j', (text, ending) => {
    expect(lineEndingOf(text)).toBe(ending);
  });
});

describe('an operation on a CR LF text', () => {
  const image: TextOperation = (t, s) => insertAsParagraph(t, s, '![a](b.png)');
  const article: TextOperation = (t, s) => insertAtSelection(t, s, '\n\n# T\n\n| a | b |\n| - | - |\n\n', 2);
  it.each<[string, TextOperation, string, string]>([
    // input with the caret, operation, text after, the caret or selection after
    ['a paragraph after the caret line', image, 'one|\r\ntwo', 'one\r\n\r\n![a](b.png)\r\n\r\ntwo'],
    ['a paragraph at the end', image, 'one\r\ntwo|', 'one\r\ntwo\r\n\r\n![a](b.png)\r\n'],
    ['an imported article with a table', article, 'a|\r\nb', 'a\r\n\r\n# T\r\n\r\n| a | b |\r\n| - | - |\r\n\r\n\r\nb'],
    ['a list over two lines', (t, s) => toggleList(t, s, false), '[x\r\ny]\r\nz', '- x\r\n- y\r\nz'],
    ['a heading', (t, s) => toggleHeading(t, s, 2), 'x\r\n|y\r\n', 'x\r\n## y\r\n'],
  ])('%s keeps every line end a CR LF', (_name, operation, input, after) => {
    const { text, start, end } = marked(input);
    const edit = keepingLineEnding(operation)(text, { start, end })!;
    expect(edit.text).toBe(after);
    expect(edit.text.replace(/\r\n/g, '')).not.toMatch(/[\r\n]/);
  });

  it('puts the caret where the operation put it, counting the new CRs', () => {
    const edit = keepingLineEnding((t, s) => insertAtSelection(t, s, '\n```\n\n```\n', 5))('a\r\nb', { start: 1, end: 1 })!;
    expect(edit.text).toBe('a\r\n```\r\n\r\n```\r\n\r\nb');
    expect(edit.cursor).toEqual({ start: 8, end: 8 });
    const after = keepingLineEnding((t, s) => insertAtSelection(t, s, 'x\ny'))('a\r\nb\r\nc', { start: 3, end: 3 })!;
    expect(after.text).toBe('a\r\nx\r\nyb\r\nc');
    expect(after.cursor).toEqual({ start: 7, end: 7 });
  });

  it('changes nothing outside what the operation inserted, a mixed text included', () => {
    const edit = editInLineEnding('a\r\nb\nc\r\nd', { start: 4, end: 4 }, (t, s) => insertAtSelection(t, s, '\n'), '\r\n')!;
    // The file's own bare line feed stays; the new line ends in CR LF.
    expect(edit.text).toBe('a\r\nb\n\r\nc\r\nd');
  });

  it('runs on a line feed text as it is', () => {
    expect(keepingLineEnding((t, s) => insertAtSelection(t, s, '\n- '))('- a\nb', { start: 3, end: 3 })).toEqual({
      text: '- a\n- \nb',
      cursor: { start: 6, end: 6 },
    });
  });
});
