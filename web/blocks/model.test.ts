import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  blockSignature,
  blockTypes,
  cloneBlock,
  createBlock,
  cutCodeUnits,
  hasHardBreak,
  isBlankBlockText,
  isFenceLine,
  isWhiteSpaceCode,
  lineIndentWidth,
  newBlockId,
  normalizeRatio,
  parseBlocks,
  parseImageLine,
  patchBlock,
  serializeBlocks,
  splitColumns,
  startsBlock,
  stripPlaceholders,
  unchangedSource,
  withHardBreaks,
} from './index';

const WHITE_SPACE = [
  ...[0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0x20, 0xa0, 0x1680],
  ...Array.from({ length: 11 }, (_, k) => 0x2000 + k),
  ...[0x2028, 0x2029, 0x202f, 0x205f, 0x3000, 0xfeff],
];

const LONE_SURROGATE = /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/;

describe('white space', () => {
  it('is exactly the listed set, and the engine trim agrees with it', () => {
    // The parser trims with String.prototype.trim on the hot path; this pins
    // the engine's idea of white space to ours, U+200B and U+0085 outside.
    const listed = new Set(WHITE_SPACE);
    for (let c = 0; c <= 0xffff; c++) {
      const ch = String.fromCharCode(c);
      const expected = listed.has(c);
      if (isWhiteSpaceCode(c) !== expected || (ch.trim() === '') !== expected) {
        throw new Error(`U+${c.toString(16).padStart(4, '0')} disagrees`);
      }
    }
    expect(isWhiteSpaceCode(0x200b)).toBe(false);
  });
});

describe('isBlankBlockText', () => {
  const BLANK_PATTERN = /<br\s*\/?>|<\/?(?:div|p|span)[^>]*>|&nbsp;|\u00a0|\u200b|\s/gi;

  it.each([
    [undefined, true],
    ['', true],
    [' \u3000\u200b\u00a0', true],
    ['<br>', true],
    ['<BR />', true],
    ['<div><br></div>', true],
    ['<p class="x">&NBSP;</p>', true],
    ['<pre></pre>', true], // a tag whose name merely starts with p
    ['<span', false],
    ['<brx>', false],
    ['&nbsp', false],
    ['<b></b>', false],
    ['a', false],
    ['<br>a', false],
  ])('%j → %s', (text, blank) => {
    expect(isBlankBlockText(text)).toBe(blank);
  });

  it('agrees with removing every match of the blank pattern', () => {
    const piece = fc.constantFrom(
      '<br>', '<br/>', '<BR />', '<br', '<p>', '</P>', '<pre>', '<p', '<span class="a">', '</div',
      '<div>', '>', '<', '/', '&nbsp;', '&NbSp;', '&nbsp', '&', '\u00a0', '\u200b', ' ', '\t',
      '\u3000', 'a', '<b>', '<br x>',
    );
    fc.assert(
      fc.property(fc.array(piece, { maxLength: 12 }), (pieces) => {
        const text = pieces.join('');
        expect(isBlankBlockText(text)).toBe(text.replace(BLANK_PATTERN, '') === '');
      }),
      { numRuns: 3000 },
    );
  });
});

describe('texts', () => {
  it.each([
    ['\u200b', ''],
    ['a\n \u200b \nb', 'a\n\nb'],
    ['a\u200bb', 'a\u200bb'],
    ['\u200b\u200b', '\u200b\u200b'],
  ])('stripPlaceholders(%j) → %j', (text, stripped) => {
    expect(stripPlaceholders(text)).toBe(stripped);
  });

  it('withHardBreaks appends two spaces where the flag is set', () => {
    expect(withHardBreaks('a\nb\nc', [true, false, true])).toEqual(['a  ', 'b', 'c  ']);
    expect(withHardBreaks('a\nb')).toEqual(['a', 'b']);
    expect(withHardBreaks('a\nb', [true])).toEqual(['a  ', 'b']);
  });

  it.each([
    ['shorter than the limit', 'abc', 80, 'abc'],
    ['at the limit', 'a'.repeat(80), 80, 'a'.repeat(80)],
    ['plain cut', 'a'.repeat(100), 80, 'a'.repeat(80)],
    ['pair across the cut is left out whole', 'a'.repeat(79) + '😀b', 80, 'a'.repeat(79)],
    ['pair just before the cut is kept', 'a'.repeat(78) + '😀b', 80, 'a'.repeat(78) + '😀'],
    ['limit zero', '😀', 0, ''],
    ['limit one on a pair', '😀', 1, ''],
  ])('cutCodeUnits: %s', (_, text, max, cut) => {
    const result = cutCodeUnits(text, max);
    expect(result).toBe(cut);
    expect(result).not.toMatch(LONE_SURROGATE);
  });
});

describe('line tests', () => {
  it.each([
    ['```', true],
    ['  ```js', true],
    ['\u3000```', true],
    ['``', false],
    ['a```', false],
  ])('isFenceLine(%j) → %s', (line, fence) => {
    expect(isFenceLine(line)).toBe(fence);
  });

  it.each([
    ['![图](a.png)', { alt: '图', src: 'a.png' }],
    ['  ![](<a b.png>) ', { alt: '', src: '<a b.png>' }],
    ['![a](b) c', null],
    ['![a]](b)', null],
    ['![a](b))', null],
    ['[a](b)', null],
  ])('parseImageLine(%j)', (line, image) => {
    expect(parseImageLine(line)).toEqual(image);
  });

  it.each([
    ['a  ', true],
    ['a\t\t', true],
    ['a \t', true],
    ['a ', false],
    ['a\u3000\u3000', false],
    ['  ', true],
  ])('hasHardBreak(%j) → %s', (line, flag) => {
    expect(hasHardBreak(line)).toBe(flag);
  });

  it.each([
    ['\tx', 4],
    ['\t', 4],
    [' \tx', 2],
    ['\u3000\u3000x', 2],
    ['      x', 6],
    ['x', 0],
  ])('lineIndentWidth(%j) → %d', (line, width) => {
    expect(lineIndentWidth(line)).toBe(width);
  });

  it('normalizeRatio keeps the four ratios and makes anything else 1:1', () => {
    expect(['1:1', '1:2', '2:1', '1:1:1', '3:1', '', undefined].map(normalizeRatio)).toEqual([
      '1:1', '1:2', '2:1', '1:1:1', '1:1', '1:1', '1:1',
    ]);
  });

  it.each([
    ['', true],
    ['  ', true],
    ['```x', true],
    [':::', true],
    ['>', true],
    ['***', true],
    ['## a', true],
    ['# a\rb', true], // only the start of the line counts here
    ['#a', false],
    ['- a', true],
    ['-a', false],
    ['12. a', true],
    ['12.a', false],
    ['![a](b)', true],
    ['![a](b) c', false],
    ['    plain', false],
    ['text', false],
  ])('startsBlock(%j) → %s', (line, starts) => {
    expect(startsBlock(line)).toBe(starts);
  });

  it.each([
    [[], ['', '']],
    [['a', ' b '], ['a\n b', '']],
    [['a', ' --- ', 'b', '---'], ['a', 'b', '']],
    [['---', '---'], ['', '', '']],
  ])('splitColumns(%j)', (lines, columns) => {
    expect(splitColumns(lines)).toEqual(columns);
  });
});

describe('createBlock, newBlockId, cloneBlock', () => {
  it('gives each type its defaults', () => {
    const made = Object.fromEntries(
      blockTypes.map((type) => {
        const { id, ...rest } = createBlock(type, 'x');
        return [type, { id, ...rest }];
      }),
    );
    expect(made).toEqual({
      heading: { id: 'x', type: 'heading', level: 2, text: '标题' },
      paragraph: { id: 'x', type: 'paragraph', text: '' },
      quote: { id: 'x', type: 'quote', text: '' },
      list: { id: 'x', type: 'list', ordered: false, text: '列表项' },
      code: { id: 'x', type: 'code', lang: '', text: '' },
      image: { id: 'x', type: 'image', src: '', alt: '', text: '' },
      divider: { id: 'x', type: 'divider', text: '' },
      callout: { id: 'x', type: 'callout', tone: 'tip', text: '提示' },
      columns: { id: 'x', type: 'columns', ratio: '1:1', columns: ['', ''], text: '' },
    });
  });

  it('numbers new ids upwards across createBlock and the parser', () => {
    const number = (id: string) => Number(id.slice(id.lastIndexOf('-') + 1));
    const a = number(newBlockId('paragraph'));
    parseBlocks('# a\n\nb\n\nc'); // builds three blocks through createBlock
    const b = createBlock('quote');
    expect(b.id).toMatch(/^quote-new-\d+$/);
    expect(number(b.id)).toBe(a + 4);
    // An explicit id does not use the counter.
    createBlock('quote', 'mine');
    expect(number(newBlockId('code'))).toBe(a + 5);
  });

  it('copies the lists and keeps id and source', () => {
    const [list] = parseBlocks('- a  \n- b');
    const copy = cloneBlock(list);
    expect(copy).toEqual(list);
    expect(copy.source).toBe(list.source);
    expect(copy.lineIndents).not.toBe(list.lineIndents);
    expect(copy.lineBreaks).not.toBe(list.lineBreaks);
    const [columns] = parseBlocks('::: columns\na\n---\nb\n:::');
    expect(cloneBlock(columns).columns).not.toBe(columns.columns);
  });
});

describe('signature and unchanged source', () => {
  it('joins the fifteen fields in order', () => {
    const sig = blockSignature({
      id: 'ignored',
      type: 'list',
      text: 'a\nb',
      level: 2,
      ordered: true,
      tone: 'tip',
      ratio: '1:2',
      alt: 'A',
      src: 'S',
      lang: 'js',
      columns: ['x', 'y'],
      lineIndents: [0, 3],
      lineBreaks: [true, false],
      marker: '*',
      start: 7,
      indented: true,
      gap: 2,
    });
    expect(sig.split('\u0001')).toEqual([
      'list', '2', '1', 'tip', '1:2', 'A', 'S', 'js', 'a\nb', 'x\u0000y', '0,3', '10', '*', '7', '1',
    ]);
    expect(blockSignature(createBlock('divider', 'd')).split('\u0001')).toEqual([
      'divider', '', '0', '', '', '', '', '', '', '', '', '', '', '', '0',
    ]);
  });

  it('ignores id and gap, and comes back when a patch restores the parsed value', () => {
    const blocks = parseBlocks('#### 标题  \n\n正文');
    const [heading] = blocks;
    expect(unchangedSource({ ...heading, id: 'elsewhere', gap: 3 })).toBe('#### 标题  ');

    const edited = patchBlock(blocks, heading.id, { text: '改过' });
    expect(unchangedSource(edited[0])).toBeNull();
    expect(serializeBlocks(edited)).toBe('### 改过\n\n正文');

    const restored = patchBlock(edited, heading.id, { text: '标题' });
    expect(serializeBlocks(restored)).toBe('#### 标题  \n\n正文');
  });

  it('gives nothing for a block without a source or with a blank one', () => {
    expect(unchangedSource(createBlock('paragraph'))).toBeNull();
    const block = createBlock('paragraph', 'p');
    expect(unchangedSource({ ...block, source: { text: ' \n ', sig: blockSignature(block) } })).toBeNull();
  });
});
