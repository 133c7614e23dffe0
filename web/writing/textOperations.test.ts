import { describe, expect, it } from 'vitest';
import {
  insertAsParagraph,
  insertAtSelection,
  lineEndAt,
  lineStartAt,
  prefixLines,
  stripLinePrefix,
  tidyMarkdown,
  toggleHeading,
  toggleList,
  toggleWrap,
  type TextEdit,
  type TextSelection,
} from './textOperations';
import { mark, marked } from './textMarks.test-util';

type Op = (text: string, selection: TextSelection) => TextEdit | null;

function run(op: Op, source: string): string | null {
  const { text, selection } = marked(source);
  const edit = op(text, selection);
  return edit === null ? null : mark(edit.text, edit.cursor);
}

describe('line bounds', () => {
  it.each([
    ['\nabc', 0, 0, 0],
    ['ab\ncd', 3, 3, 5],
    ['ab\ncd', 2, 0, 2],
    ['ab\ncd', 5, 3, 5],
    ['', 0, 0, 0],
  ])('%j at %i', (text, offset, start, end) => {
    expect(lineStartAt(text, offset)).toBe(start);
    expect(lineEndAt(text, offset)).toBe(end);
  });
});

describe('text operations', () => {
  const bold: Op = (t, s) => toggleWrap(t, s, '**');
  const italic: Op = (t, s) => toggleWrap(t, s, '*');
  const bullets: Op = (t, s) => toggleList(t, s, false);
  const numbers: Op = (t, s) => toggleList(t, s, true);
  const h = (level: number): Op => (t, s) => toggleHeading(t, s, level);
  const quote: Op = (t, s) => prefixLines(t, s, '> ');

  const cases: Array<[string, Op, string, string | null]> = [
    ['bold on a caret', bold, 'a|b', 'a**|**b'],
    ['bold unwraps', bold, '[**x**]', '[x]'],
    ['bold wraps exactly two markers again', bold, '[****]', '**[****]**'],
    ['bold does not see markers outside the selection', bold, '**[x]**', '****[x]****'],
    ['italic unwraps one asterisk of bold', italic, '[**x**]', '[*x*]'],
    ['bullets over a blank line', bullets, '[a\n\nb]', '- [a\n- \n- b]'],
    ['numbers count blank lines too', numbers, '[a\n\nb]', '1. [a\n2. \n3. b]'],
    ['bullets again remove them', bullets, '[- a\n- \n- b]', '[a\n\nb]'],
    ['numbers again remove them', numbers, '[1. a\n2. \n3. b]', '[a\n\nb]'],
    ['the marker pattern takes the indentation with it', bullets, '[  - a]', '[a]'],
    ['bullets over an ordered list prefix it', bullets, '[1. a\n2. b]', '- [1. a\n- 2. b]'],
    ['list toggles over blank lines change nothing', bullets, '[\n  ]', '[\n  ]'],
    ['heading toggles over blank lines change nothing', h(1), '[\n]', '[\n]'],
    ['heading 1 on a level-2 heading', h(1), '## |a', '# [a]'],
    ['heading 1 on a level-1 heading switches it off', h(1), '# |a', '[a]'],
    ['heading 1 makes mixed headings all level 1', h(1), '[## a\n### b]', '# [a\n# b]'],
    ['heading 1 on text and a heading prefixes both', h(1), '[a\n## b]', '# [a\n# ## b]'],
    ['heading 3 on plain text', h(3), 'ti|tle', '### [title]'],
    ['a level outside 1..3 is level 1', h(7), 'x|', '# [x]'],
    ['a selection ending after a line break takes the next line', quote, 'a[b\n]c', '> [ab\n> c]'],
    ['a selection from mid-line takes the whole lines', quote, 'x\na[b]c\ny', 'x\n> [abc]\ny'],
  ];
  it.each(cases)('%s', (_name, op, before, after) => {
    expect(run(op, before)).toBe(after);
  });

  it('stripLinePrefix refuses a block with a line that neither matches nor is blank', () => {
    expect(stripLinePrefix('> a\nb', { start: 0, end: 5 }, /^>\s?/)).toBeNull();
    // A pattern with the global flag carries no position from line to line.
    expect(stripLinePrefix('> a\n> b', { start: 0, end: 7 }, /^>\s?/g)?.text).toBe('a\nb');
  });

  it('insertAtSelection puts the caret after the text or at the given offset from the start', () => {
    expect(run((t, s) => insertAtSelection(t, s, 'XY'), 'a[bc]d')).toBe('aXY|d');
    expect(run((t, s) => insertAtSelection(t, s, '\n\nmd\n\n', 2), 'a[b]c')).toBe('a\n\n|md\n\nc');
  });

  it('counts offsets in UTF-16 code units', () => {
    const text = '😀 x';
    expect(run(bold, mark(text, { start: 3, end: 4 }))).toBe('😀 **[x]**');
  });
});

describe('insertAsParagraph', () => {
  const image: Op = (t, s) => insertAsParagraph(t, s, 'IMG');
  const fence = '\x60\x60\x60';
  it.each<[string, string, string]>([
    ['the caret inside a sentence: after its line', '前面|后面\n下一段', '前面后面\n\nIMG|\n\n下一段'],
    ['right after a closing fence: after the fence, which stays one', `${fence}js\nx\n${fence}|\n\n正文`, `${fence}js\nx\n${fence}\n\nIMG|\n\n正文`],
    ['inside a fenced block: after its closing fence', `${fence}\na|b\nc\n${fence}\n后文`, `${fence}\nab\nc\n${fence}\n\nIMG|\n\n后文`],
    ['on an opening fence: after the block', `前文\n\n${fence}|\nx\n${fence}`, `前文\n\n${fence}\nx\n${fence}\n\nIMG|\n`],
    ['in a block that never closes: before it', `前文\n\n${fence}\nx|`, `前文\n\nIMG|\n\n${fence}\nx`],
    ['at the start of an unclosed block on the first line', `${fence}|\nx`, `IMG|\n\n${fence}\nx`],
    ['on a blank line between paragraphs: no extra blank lines', 'a\n\n|\n\nb', 'a\n\nIMG|\n\nb'],
    ['in an empty text', '|', 'IMG|\n'],
    ['at the end of the last line', '结尾|', '结尾\n\nIMG|\n'],
    ['a selection: after the line of its end', '[a\nb]c\nd', 'a\nbc\n\nIMG|\n\nd'],
  ])('%s', (_name, source, expected) => {
    expect(run(image, source)).toBe(expected);
  });
});

describe('tidyMarkdown', () => {
  const lines = (...l: string[]) => l.join('\n');
  const cases: Array<[string, string, string]> = [
    ['the example of the rules', lines('Text', '# Title', '* a', '*  b', '1.   c'), lines('Text', '', '# Title', '- a', '- b', '1. c')],
    ['CR LF and trailing blanks', 'a \t\r\nb\r\n', 'a\nb\n'],
    ['leading blank lines go, four empty lines become one', lines('', '', 'a', '', '', '', '', 'b'), lines('a', '', 'b')],
    ['at most two line feeds at the end', 'a\n\n\n\n', 'a\n\n'],
    ['a hard break stays as two spaces', lines('one   ', 'two  ', 'three \t'), lines('one  ', 'two  ', 'three')],
    ['a blank line of spaces is emptied', lines('a', '   ', 'b'), lines('a', '', 'b')],
    ['a + bullet keeps its mark', '+ x', '+ x'],
    ['indentation stays', '   *\tx', '   - x'],
    ['a block start after a block start gets no empty line', lines('> q', '- a'), lines('> q', '- a')],
    ['a block start after text gets one', lines('text', '> q'), lines('text', '', '> q')],
    ['a rule of stars stays a rule', lines('a', '', '* * *'), lines('a', '', '* * *')],
    [
      'lines inside fenced code are left alone',
      lines('```', 'code  ', '* item', '# comment', '', '', '', 'end', '```'),
      lines('```', 'code  ', '* item', '# comment', '', '', '', 'end', '```'),
    ],
    ['a closing fence gets no empty line before it', lines('```', 'code', '```'), lines('```', 'code', '```')],
    ['an unclosed fence holds to the end', lines('text', '```', '*  x  '), lines('text', '', '```', '*  x  ')],
    ['tilde fences count', lines('~~~', '*  x', '~~~', '*  y'), lines('~~~', '*  x', '~~~', '', '- y')],
  ];
  it.each(cases)('%s', (_name, input, output) => {
    expect(tidyMarkdown(input)).toBe(output);
  });

  it('a second run changes nothing', () => {
    for (const [, input] of cases) {
      const once = tidyMarkdown(input);
      expect(tidyMarkdown(once)).toBe(once);
    }
    const mixed = lines('Intro  ', '#Tag', '*   a  ', '-\tb', '12.    c', '', '', '```py', 'x = 1   ', '```', '> q', 'after', '---', '', '', '');
    const once = tidyMarkdown(mixed);
    expect(tidyMarkdown(once)).toBe(once);
  });
});
