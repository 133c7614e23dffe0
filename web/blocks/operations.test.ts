import { describe, expect, it } from 'vitest';
import {
  type Block,
  type BlockType,
  blockIndex,
  convertBlock,
  countBlockChars,
  createBlock,
  duplicateBlock,
  insertBlockAfter,
  moveBlockBy,
  moveBlockTo,
  parseBlocks,
  patchBlock,
  removeBlock,
  serializeBlock,
  serializeBlocks,
} from './index';

const Z = '\u200b';

/** Four paragraphs a, b, c, d with ids a..d. */
function abcd(): Block[] {
  return ['a', 'b', 'c', 'd'].map((id) => ({ ...createBlock('paragraph', id), text: id }));
}
const ids = (blocks: readonly Block[]) => blocks.map((b) => b.id).join('');

/** Deep snapshot, to show an operation left its input alone. */
const frozen = (blocks: readonly Block[]) => structuredClone(blocks);

describe('blockIndex', () => {
  it('finds the first block with the id', () => {
    const blocks = [...abcd(), { ...createBlock('quote', 'b') }];
    expect(blockIndex(blocks, 'b')).toBe(1);
    expect(blockIndex(blocks, 'x')).toBe(-1);
  });
});

describe('moves', () => {
  it.each<[string, string, number, string]>([
    ['to its own position', 'b', 1, 'same'],
    ['to the position right after it', 'b', 2, 'same'],
    ['forward', 'a', 3, 'bcad'],
    ['to the length: the end', 'a', 4, 'bcda'],
    ['past the end', 'b', 99, 'acdb'],
    ['backward', 'd', 1, 'adbc'],
    ['negative: the front', 'c', -5, 'cabd'],
    ['an unknown id', 'x', 0, 'same'],
    ['not a number', 'a', Number.NaN, 'same'],
  ])('moveBlockTo %s', (_, id, index, result) => {
    const blocks = abcd();
    const before = frozen(blocks);
    const moved = moveBlockTo(blocks, id, index);
    if (result === 'same') expect(moved).toBe(blocks);
    else expect(ids(moved)).toBe(result);
    expect(blocks).toEqual(before);
  });

  it.each<[string, string, number, string]>([
    ['+1 on the last block', 'd', 1, 'same'],
    ['-1 on the first block', 'a', -1, 'same'],
    ['by 0', 'b', 0, 'same'],
    ['past the front', 'b', -2, 'same'],
    ['past the end', 'c', 2, 'same'],
    ['a fraction', 'b', 0.5, 'same'],
    ['an unknown id', 'x', 1, 'same'],
    ['+1', 'a', 1, 'bacd'],
    ['-1', 'd', -1, 'abdc'],
    ['to the last place', 'a', 3, 'bcda'],
    ['to the first place', 'd', -3, 'dabc'],
  ])('moveBlockBy %s', (_, id, delta, result) => {
    const blocks = abcd();
    const moved = moveBlockBy(blocks, id, delta);
    if (result === 'same') expect(moved).toBe(blocks);
    else expect(ids(moved)).toBe(result);
  });

  it('keeps every other block object, and the moved block still writes its source', () => {
    const blocks = parseBlocks('#### 一\n\n*   二\n\n::: aside\n三\n:::');
    const moved = moveBlockTo(blocks, blocks[2].id, 0);
    expect(moved.slice(1).every((b, k) => b === blocks[k])).toBe(true);
    const { source: _moved, ...fields } = moved[0];
    const { source: _read, ...readFields } = blocks[2];
    expect(fields).toEqual(readFields);
    expect(serializeBlocks(moved)).toBe('::: aside\n三\n:::\n\n#### 一\n\n*   二');
  });
});

describe('removeBlock', () => {
  it('drops every block with the id; an unknown id gives the same list', () => {
    const blocks = [...abcd(), { ...createBlock('quote', 'b') }];
    const before = frozen(blocks);
    expect(ids(removeBlock(blocks, 'b'))).toBe('acd');
    expect(removeBlock(blocks, 'x')).toBe(blocks);
    expect(blocks).toEqual(before);
  });
});

describe('patchBlock', () => {
  it('lays the patch over every block with the id and keeps the rest', () => {
    const blocks = [...abcd(), { ...createBlock('quote', 'b'), text: 'q' }];
    const before = frozen(blocks);
    const patched = patchBlock(blocks, 'b', { text: 'B', gap: 2 });
    expect(patched.map((b) => [b.type, b.text, b.gap])).toEqual([
      ['paragraph', 'a', undefined],
      ['paragraph', 'B', 2],
      ['paragraph', 'c', undefined],
      ['paragraph', 'd', undefined],
      ['quote', 'B', 2],
    ]);
    expect(patched[0]).toBe(blocks[0]);
    expect(blocks).toEqual(before);
  });

  it('gives an equal new list for an unknown id', () => {
    const blocks = abcd();
    const patched = patchBlock(blocks, 'x', { text: 'X' });
    expect(patched).not.toBe(blocks);
    expect(patched).toEqual(blocks);
  });

  it('keeps the source, so a patch that changes no written field writes it', () => {
    const blocks = parseBlocks('#### 标题\n\n正文');
    expect(serializeBlocks(patchBlock(blocks, blocks[0].id, { gap: 3, id: 'moved' }))).toBe('#### 标题\n\n\n\n正文');
  });
});

describe('duplicateBlock', () => {
  it('writes the source twice, each followed by its own blank lines', () => {
    const blocks = parseBlocks('*  甲  \n+ 乙\n\n\n尾');
    const copied = duplicateBlock(blocks, blocks[0].id);
    const [original, copy] = copied;
    expect(copy.id).toMatch(/^list-new-\d+$/);
    expect(copy.source).toBe(original.source);
    expect(copy.gap).toBe(2);
    expect(copy.lineIndents).not.toBe(original.lineIndents);
    expect(serializeBlocks(copied)).toBe('*  甲  \n+ 乙\n\n\n*  甲  \n+ 乙\n\n\n尾');
  });

  it('gives the same list for an unknown id', () => {
    const blocks = abcd();
    expect(duplicateBlock(blocks, 'x')).toBe(blocks);
  });
});

describe('insertBlockAfter', () => {
  it.each<[string, string | null | undefined, string]>([
    ['after the block', 'b', 'ab*cd'],
    ['after the last block', 'd', 'abcd*'],
    ['with no id: at the end', null, 'abcd*'],
    ['with undefined: at the end', undefined, 'abcd*'],
    ['with an unknown id: at the end', 'x', 'abcd*'],
  ])('%s', (_, id, order) => {
    const blocks = abcd();
    const next = insertBlockAfter(blocks, id, 'callout');
    const added = next.find((b) => !blocks.includes(b))!;
    expect(added).toMatchObject({ type: 'callout', tone: 'tip', text: '提示' });
    expect(added.id).toMatch(/^callout-new-\d+$/);
    expect(next.map((b) => (b === added ? '*' : b.id)).join('')).toBe(order);
    expect(blocks).toHaveLength(4);
  });
});

describe('convertBlock', () => {
  const long = '一二三四五六七八九十'.repeat(10);
  const imageBlock: Block = { id: 'i', type: 'image', alt: '图注', src: 'a.png', text: '', gap: 2 };
  const srcOnly: Block = { id: 'i', type: 'image', alt: '', src: 'a.png', text: '' };
  const columnsBlock: Block = { id: 'k', type: 'columns', ratio: '2:1', columns: ['左', '中', '右'], text: '' };
  const listBlock: Block = { id: 'l', type: 'list', ordered: true, start: 3, text: '一\n二', lineIndents: [0, 2], lineBreaks: [true, false] };
  const heading: Block = { id: 'h', type: 'heading', level: 1, text: '标题' };
  const code: Block = { id: 'c', type: 'code', lang: 'js', text: 'let a', indented: true };
  const callout: Block = { id: 't', type: 'callout', tone: 'danger', text: '小心' };

  it.each<[string, Block, BlockType, Partial<Block>]>([
    ['paragraph → image: alt is the first 80 code units', { id: 'p', type: 'paragraph', text: long }, 'image', { alt: long.slice(0, 80), src: '', text: '' }],
    ['image → paragraph: the alt', imageBlock, 'paragraph', { text: '图注' }],
    ['image → paragraph: the src when the alt is empty', srcOnly, 'paragraph', { text: 'a.png' }],
    ['image → list: one empty item', imageBlock, 'list', { ordered: false, text: '' }],
    ['image → columns: the alt first', imageBlock, 'columns', { columns: ['图注', ''], ratio: '1:1', text: '' }],
    ['src-only image → columns', srcOnly, 'columns', { columns: ['a.png', ''] }],
    ['columns → paragraph: one column a line', columnsBlock, 'paragraph', { text: '左\n中\n右' }],
    ['columns → quote', columnsBlock, 'quote', { text: '左\n中\n右' }],
    ['columns → list: one empty item', columnsBlock, 'list', { text: '' }],
    ['columns → image: empty alt', columnsBlock, 'image', { alt: '', src: '' }],
    ['list → heading: the lines as they are', listBlock, 'heading', { level: 2, text: '一\n二' }],
    ['list → paragraph: no flags carried', listBlock, 'paragraph', { text: '一\n二' }],
    ['heading → list: bulleted, text as it stands', heading, 'list', { ordered: false, text: '标题' }],
    ['heading → columns: text first', heading, 'columns', { columns: ['标题', ''], text: '' }],
    ['heading → divider: nothing', heading, 'divider', { text: '' }],
    ['heading → callout: the default tone', heading, 'callout', { tone: 'tip', text: '标题' }],
    ['code → paragraph: no lang, not indented', code, 'paragraph', { text: 'let a' }],
    ['callout → code: an empty lang', callout, 'code', { lang: '', text: '小心' }],
    ['divider → heading: an empty text', { id: 'd', type: 'divider', text: '' }, 'heading', { level: 2, text: '' }],
  ])('%s', (_, old, type, carried) => {
    const blocks = [old];
    const [converted] = convertBlock(blocks, old.id, type);
    expect(converted).toEqual({ ...createBlock(type, old.id), ...carried });
    expect(blocks[0]).toBe(old);
  });

  it('drops gap and source lines, so the block is written from its fields; the document keeps its ends', () => {
    const blocks = parseBlocks('#### 标题\n\n\n\n正文');
    const converted = convertBlock(blocks, blocks[0].id, 'paragraph');
    expect(converted[0].id).toBe(blocks[0].id);
    expect(converted[0].source?.text).toBe('');
    expect(converted[0].source?.ends).toBe(blocks[0].source?.ends);
    expect(converted[0].gap).toBeUndefined();
    expect(converted[1]).toBe(blocks[1]);
    expect(serializeBlocks(converted)).toBe('标题\n\n正文');
  });

  it('never cuts between the halves of a surrogate pair', () => {
    const text = 'a'.repeat(79) + '😀😀';
    const [image] = convertBlock([{ id: 'p', type: 'paragraph', text }], 'p', 'image');
    expect(image.alt).toBe('a'.repeat(79));
    const emoji = '😀'.repeat(50);
    const [all] = convertBlock([{ id: 'p', type: 'paragraph', text: emoji }], 'p', 'image');
    expect(all.alt).toBe('😀'.repeat(40));
  });

  it('writes converted empty lists as one placeholder item', () => {
    const [list] = convertBlock([imageBlock], 'i', 'list');
    expect(serializeBlock(list)).toBe(`- ${Z}`);
  });

  it('reads a converted multi-line heading back as a heading and a paragraph', () => {
    const [h] = convertBlock([listBlock], 'l', 'heading');
    expect(parseBlocks(serializeBlock(h)).map((b) => b.type)).toEqual(['heading', 'paragraph']);
  });

  it.each([
    ['an unknown id', 'x', 'image'],
    ['its own type', 'h', 'heading'],
  ] as const)('gives the same list for %s', (_, id, type) => {
    const blocks = [heading];
    expect(convertBlock(blocks, id, type)).toBe(blocks);
  });
});

describe('countBlockChars', () => {
  it.each<[string, Block[], number]>([
    ['list text and column texts', [
      { id: 'l', type: 'list', text: 'a b' },
      { id: 'k', type: 'columns', columns: ['x', 'y'], text: '' },
    ], 4],
    ['white space of every kind is left out', [{ id: 'p', type: 'paragraph', text: ' 中\u3000文\n\t\u00a0' }], 2],
    ['images and dividers count nothing', [
      { id: 'i', type: 'image', alt: 'alt', src: 'src', text: '' },
      { id: 'd', type: 'divider', text: '' },
    ], 0],
    ['markup counts like text', [{ id: 'p', type: 'paragraph', text: 'a<br>b' }], 6],
    ['an astral character counts two', [{ id: 'p', type: 'paragraph', text: '😀' }], 2],
    ['U+200B is not white space', [{ id: 'p', type: 'paragraph', text: Z }], 1],
    ['no blocks', [], 0],
  ])('%s', (_, blocks, count) => {
    expect(countBlockChars(blocks)).toBe(count);
  });
});
