import { describe, expect, it } from 'vitest';
import {
  type Block,
  type BlockType,
  blockTypes,
  createBlock,
  fenceBreakingLine,
  parseBlocks,
  convertBlock,
  duplicateBlock,
  insertBlockAfter,
  moveBlockBy,
  patchBlock,
  removeBlock,
  serializeBlock,
  serializeBlocks,
} from './index';

const Z = '\u200b';

/** The first block of the text with the patch laid over it, written out. */
function rewritten(markdown: string, patch: Partial<Block>): string {
  const [block] = parseBlocks(markdown);
  return serializeBlock({ ...block, ...patch });
}

describe('writing new blocks', () => {
  const expected: Record<BlockType, string> = {
    heading: '## 标题',
    paragraph: Z,
    quote: `> ${Z}`,
    list: '- 列表项',
    code: '```\n\n```',
    image: '![]()',
    divider: '---',
    callout: '::: tip\n提示\n:::',
    columns: `::: columns 1:1\n${Z}\n---\n${Z}\n:::`,
  };

  it.each(blockTypes.map((type) => [type, expected[type]]))('%s → %j', (type, markdown) => {
    expect(serializeBlock(createBlock(type as BlockType))).toBe(markdown);
  });

  it('reads every new block back as one block of its type', () => {
    const blocks = blockTypes.map((type) => createBlock(type));
    const again = parseBlocks(serializeBlocks(blocks));
    expect(again.map((b) => b.type)).toEqual(blockTypes);
  });
});

describe('writing changed blocks from their fields', () => {
  it.each<[string, string, Partial<Block>, string]>([
    ['an unclosed fence gets its closing line', '```js\nx\n', { text: 'y' }, '```js\ny\n```'],
    ['an unknown container word becomes the tone', '::: aside\n旁注\n:::', { text: '新' }, '::: note\n新\n:::'],
    ['a container tone with more words becomes note', '::: tip 说明\n内容\n:::', { text: '新' }, '::: note\n新\n:::'],
    ['heading marks above three become three', '##### 深', { text: '新' }, '### 新'],
    ['a numbered list from 0 counts from 1', '0. a\n1. b', { text: 'a\nb\nc' }, '1. a\n2. b\n3. c'],
    ['leading zeros go', '007. a', { text: 'b' }, '7. b'],
    ['numbers count on from the start', '5. a\n9. b', { text: 'a\nc' }, '5. a\n6. c'],
    ['a tab before an item becomes one space', '\t- a', { text: 'b' }, ' - b'],
    ['markers follow the first item', '* a\n- b\n+ c', { text: 'a\nb\nd' }, '* a\n* b\n* d'],
    ['a hard break becomes exactly two spaces', 'a   \nb', { text: 'a\nc' }, 'a  \nc'],
    ['paragraph lines lose their leading white space', '  a\n    b', { text: 'a\nc' }, 'a\nc'],
    ['quote lines get "> "', '> a\n>b', { text: 'x\n\ny' }, '> x\n> \n> y'],
    ['columns write "columns" and the parsed ratio', '::: columns 3:1\na\n---\nb\n:::', { columns: ['a', 'c'] }, '::: columns 1:1\na\n---\nc\n:::'],
    ['indented code keeps its form', '    a\n\n    b', { text: 'a\n\nc' }, '    a\n\n    c'],
    ['emptied indented code becomes a fence', '    a', { text: '' }, '```\n\n```'],
    ['a changed image writes alt and src', '![a](b.png)', { alt: '新图' }, '![新图](b.png)'],
    ['a changed divider is "---"', '***', { text: 'x' }, '---'],
  ])('%s', (_, markdown, patch, written) => {
    expect(rewritten(markdown, patch)).toBe(written);
  });

  it.each<[string, Block, string]>([
    ['blank heading', { id: 'h', type: 'heading', level: 1, text: '' }, `# ${Z}`],
    ['blank callout', { id: 'c', type: 'callout', tone: 'danger', text: '<div><br></div>' }, `::: danger\n${Z}\n:::`],
    ['blank list item', { id: 'l', type: 'list', ordered: true, text: 'a\n&nbsp;\nb' }, `1. a\n2. ${Z}\n3. b`],
    ['blank columns', { id: 'k', type: 'columns', ratio: '2:1', columns: ['', '<br>', 'c'], text: '' }, `::: columns 2:1\n${Z}\n---\n${Z}\n---\nc\n:::`],
    ['too few columns', { id: 'k', type: 'columns', columns: ['only'], text: '' }, `::: columns 1:1\n${Z}\n---\n${Z}\n:::`],
    ['a tone that is absent', { id: 'c', type: 'callout', text: 'x' }, '::: note\nx\n:::'],
    ['a level out of range', { id: 'h', type: 'heading', level: 9, text: 'x' }, '### x'],
    ['a level below range', { id: 'h', type: 'heading', level: 0, text: 'x' }, '# x'],
    ['an absent level', { id: 'h', type: 'heading', text: 'x' }, '## x'],
    ['a start out of range', { id: 'l', type: 'list', ordered: true, start: 20000, text: 'x' }, '9999. x'],
    ['indents out of range', { id: 'l', type: 'list', lineIndents: [40, -2], text: 'a\nb' }, `${' '.repeat(16)}- a\n- b`],
    ['absent image fields', { id: 'i', type: 'image', text: '' }, '![]()'],
  ])('%s', (_, block, written) => {
    expect(serializeBlock(block)).toBe(written);
  });
});

describe('serializeBlocks', () => {
  it('puts gap + 1 line ends between blocks, gaps limited to 1..3', () => {
    const para = (text: string, gap?: number): Block => ({ ...createBlock('paragraph', text), text, gap });
    expect(serializeBlocks([para('a', 0), para('b', 7), para('c', 2.5), para('d')])).toBe('a\n\nb\n\n\n\nc\n\n\nd');
    expect(serializeBlocks([])).toBe('');
  });

  it('rewrites only the edited block of a document', () => {
    const doc = '\r\n# 标题  \r\n正文一行，\n  第二行  \n\n\n\n\n- 甲\n*  乙\n\n```js\nlet a\n```\n\n::: aside\n旁注\n:::\n';
    const blocks = parseBlocks(doc);
    const list = blocks.find((b) => b.type === 'list')!;
    const edited = serializeBlocks(patchBlock(blocks, list.id, { text: '甲\n丙' }));
    expect(edited).toBe('\n# 标题  \n正文一行，\n  第二行  \n\n\n\n\n- 甲\n- 丙\n\n```js\nlet a\n```\n\n::: aside\n旁注\n:::\n');
  });
});

describe('what stands between blocks', () => {
  const first = (blocks: Block[]) => blocks[0].id;
  const second = (blocks: Block[]) => blocks[1].id;
  it.each<[string, string, (blocks: Block[]) => Block[], string]>([
    ['read together, as read', 'a\n \t\n\n\n\n\nb\n- c', (b) => b, 'a\n \t\n\n\n\n\nb\n- c'],
    ['an edit keeps touching neighbours touching', 'Title\n-----\n> q\nlazy', (b) => patchBlock(b, first(b), { text: 'New' }), 'New\n-----\n> q\nlazy'],
    ['an edit keeps blank lines as read', 'a\n\n\n\n\nb', (b) => patchBlock(b, second(b), { text: 'c' }), 'a\n\n\n\n\nc'],
    ['a list that would run on into its neighbour gets a blank line', '- a\n1. b', (b) => patchBlock(b, first(b), { ordered: true }), '1. a\n\n1. b'],
    ['an image line that no longer parts from a paragraph above', 'p\n![a](b.png)', (b) => patchBlock(b, second(b), { alt: 'x]' }), 'p\n\n![x]](b.png)'],
    ['a moved block is written with gaps', 'a\n- b\n> c', (b) => moveBlockBy(b, first(b), 1), '- b\n\na\n\n> c'],
    ['the neighbours of a removed block that touched it touch', 'a\n- b\n> c', (b) => removeBlock(b, second(b)), 'a\n> c'],
    ['a tight list stays tight when a line inside it goes', '- item\n  continued\n- next', (b) => removeBlock(b, second(b)), '- item\n- next'],
    ['the blank lines before a removed block stay as read', 'a\n \t\n\n- b\n> c', (b) => removeBlock(b, second(b)), 'a\n \t\n\n> c'],
    ['where it touched the block before, the blank lines after it', 'a\n- b\n\t\n> c', (b) => removeBlock(b, second(b)), 'a\n\t\n> c'],
    ['paragraphs that would run into each other get a gap', 'p\n- b\nlazy', (b) => removeBlock(b, second(b)), 'p\n\nlazy'],
    ['quotes that touched a lazy line between them run on as one', '> a\nlazy\n> b', (b) => removeBlock(b, second(b)), '> a\n> b'],
    ['a run of removed blocks is one removal', 'a\n- b\n> c\n\nd', (b) => removeBlock(removeBlock(b, second(b)), b[2].id), 'a\n\nd'],
    ['the blocks a moved block left meet as after a removal', '- item\n  continued\n- next', (b) => moveBlockBy(b, second(b), -1), '  continued\n\n- item\n- next'],
    ['an inserted block is written with gaps', 'a\n- b', (b) => insertBlockAfter(b, first(b), 'divider'), 'a\n\n---\n\n- b'],
    ['a converted block is written with gaps', '# h\n    code', (b) => convertBlock(b, first(b), 'paragraph'), 'h\n\n    code'],
    ['a changed gap is written as the gap', 'a\n- b', (b) => patchBlock(b, first(b), { gap: 2 }), 'a\n\n\n- b'],
    ['a copy stands a gap apart and then as the original stood', 'a\n- b', (b) => duplicateBlock(b, first(b)), 'a\n\na\n- b'],
    ['the document keeps its ends when its last block is converted', '\na\n', (b) => convertBlock(b, first(b), 'quote'), '\n> a\n'],
    ['the document keeps its ends when a block is inserted last', '\na\n', (b) => insertBlockAfter(b, first(b), 'divider'), '\na\n\n---\n'],
    ['the document keeps its ends when its first block is removed', '\na\n\nb\n', (b) => removeBlock(b, first(b)), '\nb\n'],
  ])('%s', (_, markdown, change, written) => {
    expect(serializeBlocks(change(parseBlocks(markdown)))).toBe(written);
  });
});

describe('code text that holds a fence line', () => {
  // The dialect closes a fence at any line beginning with the marker, however
  // long the opening fence is, so no fence can carry such a line. The text is
  // written as it stands and fenceBreakingLine tells the editor where it breaks.
  const doc = '```js\nlet a\n```\n\n后文';

  it('is written as it stands, and re-reading cuts it there', () => {
    const blocks = parseBlocks(doc);
    const text = 'let a\n```\nlet b';
    const written = serializeBlocks(patchBlock(blocks, blocks[0].id, { text }));
    expect(written).toBe('```js\nlet a\n```\nlet b\n```\n\n后文');
    expect(parseBlocks(written).map((b) => [b.type, b.text])).toEqual([
      ['code', 'let a'],
      ['paragraph', 'let b'],
      ['code', '\n后文'],
    ]);
  });

  it.each<[string, Block, number]>([
    ['a fence line inside a fence', { id: 'c', type: 'code', lang: '', text: 'a\nb\n  ```x' }, 2],
    ['a fence line first in indented code', { id: 'c', type: 'code', text: '\n```\nx', indented: true }, 1],
    ['a fence line later in indented code', { id: 'c', type: 'code', text: 'x\n```', indented: true }, -1],
    ['no fence line', { id: 'c', type: 'code', text: 'a\n``b', lang: 'js' }, -1],
    ['not code', { id: 'p', type: 'paragraph', text: '```' }, -1],
  ])('fenceBreakingLine: %s', (_, block, line) => {
    expect(fenceBreakingLine(block)).toBe(line);
  });

  it('reports nothing for parsed code, which cannot hold such a line', () => {
    for (const block of parseBlocks('```\na\n```\n\n    b\n    ```\n\n```\nunclosed')) {
      expect(fenceBreakingLine(block)).toBe(-1);
    }
  });
});

describe('other limits of the dialect', () => {
  it.each<[string, Block, Array<[BlockType, string]>]>([
    ['a ":::" line in a callout', { id: 'c', type: 'callout', tone: 'tip', text: 'a\n:::\nb' }, [['callout', 'a'], ['paragraph', 'b'], ['callout', '']]],
    ['a heading text with LF', { id: 'h', type: 'heading', level: 2, text: '题\n正文' }, [['heading', '题'], ['paragraph', '正文']]],
  ])('%s is cut when read again', (_, block, again) => {
    expect(parseBlocks(serializeBlock(block)).map((b) => [b.type, b.text])).toEqual(again);
  });

  it('a "---" line in a column starts another column', () => {
    const block: Block = { id: 'k', type: 'columns', ratio: '1:1', columns: ['a\n---\nb', 'c'], text: '' };
    expect(parseBlocks(serializeBlock(block))[0].columns).toEqual(['a', 'b', 'c']);
  });
});
