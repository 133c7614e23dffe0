// @vitest-environment jsdom
// Whatever a writer types into a block, the block stays one block of its type
// and the blocks after it stay as they were: in the document the block model
// reads back and in the page the renderer makes of the saved text. The table
// types each Markdown opener at the start, in the middle and at the end of
// every kind of field, through the block editor wired to the real block
// model, as its module body wires it.
import { act, cleanup, fireEvent, render, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { parseBlocks, serializeBlocks, type Block, type BlockType } from '../../blocks';
import { renderMarkdown } from '../../convert';
import { BlockListEditor } from './BlockListEditor';

afterEach(cleanup);

const before = '# 前文';
const after = '后文段落\n\n- 后面的列表';

function mount(tested: string) {
  const doc = `${before}\n\n${tested}\n\n${after}\n`;
  const state = { doc };
  function Host() {
    const [text, setText] = useState(doc);
    const [id, setId] = useState<string | null>(null);
    state.doc = text;
    return (
      <BlockListEditor
        blocks={parseBlocks(text)}
        selectedId={id}
        onSelect={setId}
        onChange={(next: readonly Block[]) => setText(serializeBlocks(next))}
        onOpenAssets={() => {}}
      />
    );
  }
  const view = render(<Host />);
  return { state, view, doc };
}

/** The tested block's box: the second block of the document. */
const testedBox = (view: { container: HTMLElement }, type: BlockType) =>
  view.container.querySelector(`[data-block-id="${type}-2"]`) as HTMLElement;

/** Puts text into a rich field at an offset of its text (null: the end), the caret after it, as the engine does. */
function typeIntoField(field: HTMLElement, at: number | null, text: string) {
  act(() => field.focus());
  const walker = document.createTreeWalker(field, NodeFilter.SHOW_TEXT);
  let node = walker.nextNode() as Text | null;
  let offset = at ?? Number.POSITIVE_INFINITY;
  let last: Text | null = null;
  while (node && offset > node.length) {
    offset -= node.length;
    last = node;
    node = walker.nextNode() as Text | null;
  }
  if (!node) {
    node = last ?? field.appendChild(document.createTextNode(''));
    offset = node.length;
  }
  node.insertData(offset, text);
  const selection = document.getSelection()!;
  selection.collapse(node, offset + text.length);
  fireEvent.input(field);
  return { node, caret: offset + text.length };
}

/** Puts text into an input or text area at an offset (null: the end), as typing there does. */
function typeIntoInput(input: HTMLInputElement | HTMLTextAreaElement, at: number | null, text: string) {
  const value = input.value;
  const cut = at ?? value.length;
  fireEvent.change(input, { target: { value: value.slice(0, cut) + text + value.slice(cut) } });
}

const openers = ['```', '~~~', ':::', '<div>', '>', '-', '1.', '#', '    '];
type Where = 'start' | 'middle' | 'end';
const places: Where[] = ['start', 'middle', 'end'];

type View = ReturnType<typeof render>;

/** Where a typed text goes: into a rich field, an input or a text area, at an offset (null: the end), on a line of its own. */
interface Place {
  target: HTMLElement;
  at: number | null;
  newLine?: boolean;
}

interface Field {
  /** The block as the document holds it. */
  source: string;
  type: BlockType;
  place: (view: View, where: Where) => Place;
  /** The written block must show the typed characters (a caption or a language is an attribute, not text). */
  shows: boolean;
}

function typeAt({ target, at, newLine }: Place, typed: string) {
  const text = newLine ? `\n${typed}` : typed;
  if (target instanceof HTMLInputElement || target instanceof HTMLTextAreaElement) typeIntoInput(target, at, text);
  else typeIntoField(target, at, text);
}

const richField = (view: View, type: BlockType, k = 0) => testedBox(view, type).querySelectorAll('[data-rich-field]')[k] as HTMLElement;

/** In a field of three lines: at its start, at the start of its second line, on a new line after its end. */
const inLines =
  (target: (view: View) => HTMLElement) =>
  (view: View, where: Where): Place => {
    const element = target(view);
    const text = element instanceof HTMLTextAreaElement ? element.value : (element.textContent ?? '');
    if (where === 'start') return { target: element, at: 0 };
    if (where === 'middle') return { target: element, at: text.indexOf('\n') + 1 };
    return { target: element, at: null, newLine: true };
  };

/** In a one-line field: at its start, after its first characters, at its end. */
const inOneLine =
  (target: (view: View) => HTMLElement, middle: number) =>
  (view: View, where: Where): Place => ({ target: target(view), at: where === 'start' ? 0 : where === 'middle' ? middle : null });

const fields: Array<[string, Field]> = [
  // A heading is one line: its end is a line end typed after it.
  ['heading', { source: '## 小标题', type: 'heading', shows: true, place: (view, where) => ({ ...inOneLine((v) => richField(v, 'heading'), 1)(view, where), newLine: where === 'end' }) }],
  ['paragraph', { source: '第一行\n第二行\n第三行', type: 'paragraph', shows: true, place: inLines((v) => richField(v, 'paragraph')) }],
  ['quote', { source: '> 第一行\n> 第二行\n> 第三行', type: 'quote', shows: true, place: inLines((v) => richField(v, 'quote')) }],
  // One field per item: the first item, the middle one, a new line at the end of the last.
  [
    'list',
    {
      source: '- 甲\n- 乙\n- 丙',
      type: 'list',
      shows: true,
      place: (view, where) => ({ target: richField(view, 'list', places.indexOf(where)), at: where === 'end' ? null : 0, newLine: where === 'end' }),
    },
  ],
  ['callout', { source: '::: tip\n第一行\n第二行\n第三行\n:::', type: 'callout', shows: true, place: inLines((v) => richField(v, 'callout')) }],
  ['columns', { source: '::: columns 1:1\n左一\n左二\n左三\n---\n右\n:::', type: 'columns', shows: true, place: inLines((v) => richField(v, 'columns')) }],
  ['code', { source: '```js\nlet a = 1;\nlet b = 2;\nlet c = 3;\n```', type: 'code', shows: true, place: inLines((v) => testedBox(v, 'code').querySelector('textarea')!) }],
  ['code language', { source: '```js\nlet a = 1;\n```', type: 'code', shows: false, place: inOneLine((v) => testedBox(v, 'code').querySelector('input')!, 1) }],
  ...(['caption', 'address'] as const).map((part, n): [string, Field] => [
    `image ${part}`,
    { source: '![图注文字](https://img.test/a.png)', type: 'image', shows: false, place: inOneLine((v) => testedBox(v, 'image').querySelectorAll('input')[n], 2) },
  ]),
];

/** The text the rendered HTML shows, markup and entities taken away. */
function shownText(html: string): string {
  const box = document.createElement('div');
  box.innerHTML = html;
  return box.textContent ?? '';
}

/**
 * The document holds the untouched blocks as they were and the edited block
 * as one block of its type between them (`type`; null: of any type), and the
 * page begins and ends as the blocks around it render alone: nothing of the
 * block reaches them.
 */
function expectStaysInPlace(doc: string, original: string, type: BlockType | null) {
  const read = parseBlocks(doc);
  const was = parseBlocks(original);
  expect(read.map((b) => b.source!.text).filter((_, k) => k !== 1)).toEqual(was.map((b) => b.source!.text).filter((_, k) => k !== 1));
  if (type !== null) expect(read.map((b) => b.type)).toEqual(was.map((b) => b.type));
  expect(doc.startsWith(`${before}\n\n`) && doc.endsWith(`\n\n${after}\n`)).toBe(true);
  const middle = doc.slice(before.length + 2, doc.length - after.length - 3);
  const page = renderMarkdown(doc);
  expect(page.startsWith(renderMarkdown(`${before}\n`))).toBe(true);
  expect(page.endsWith(renderMarkdown(`${after}\n`))).toBe(true);
  return middle;
}

describe.each(fields)('typing an opener into a %s', (_, field) => {
  it.each(openers.flatMap((opener) => places.map((where) => [opener, where] as const)))('%j at the %s', (opener, where) => {
    const { state, view, doc } = mount(field.source);
    fireEvent.mouseDown(testedBox(view, field.type));
    typeAt(field.place(view, where), `${opener} `);
    const middle = expectStaysInPlace(state.doc, doc, field.type);
    const held = testedBox(view, field.type).querySelector('[data-fence-warning]') !== null;
    if (held) {
      // A fence line in code cannot be written: it is held back with a warning, the document untouched.
      expect(state.doc).toBe(doc);
      return;
    }
    expect(state.doc).not.toBe(doc);
    if (field.shows && opener.trim() !== '') expect(shownText(renderMarkdown(middle))).toContain(opener);
    // The block is still the selected one: its bar is over it.
    expect(within(view.container).queryByText('转换')).not.toBeNull();
  });
});

describe('typing "# " at the start of a paragraph', () => {
  it('keeps the paragraph, the caret after the typed marks and the bar over the block', () => {
    const { state, view } = mount('第一段');
    fireEvent.mouseDown(testedBox(view, 'paragraph'));
    const field = richField(view, 'paragraph');
    typeIntoField(field, 0, '#');
    const { node, caret } = typeIntoField(field, 1, ' ');
    expect(parseBlocks(state.doc)[1]).toMatchObject({ type: 'paragraph', id: 'paragraph-2' });
    expect(renderMarkdown(state.doc)).toContain('<p>\u200b# 第一段</p>');
    // The same field, still focused, showing what was typed, the caret where it was.
    expect(richField(view, 'paragraph')).toBe(field);
    expect(document.activeElement).toBe(field);
    expect(field.textContent).toBe('# 第一段');
    const selection = document.getSelection()!;
    expect([selection.anchorNode, selection.anchorOffset]).toEqual([node, caret]);
    expect(within(view.container).queryByText('转换')).not.toBeNull();
    // Left and shown again from the document, it still shows the marks and no guard.
    fireEvent.blur(field);
    expect(field.textContent).toBe('# 第一段');
  });

  it('lets the marks go again: deleting them leaves the plain paragraph text', () => {
    const { state, view } = mount('第一段');
    const field = richField(view, 'paragraph');
    typeIntoField(field, 0, '# ');
    fireEvent.blur(field);
    act(() => field.focus());
    field.textContent = '第一段了';
    fireEvent.input(field);
    expect(state.doc).toBe(`${before}\n\n第一段了\n\n${after}\n`);
  });
});

describe('replacing a block with content that holds an opener', () => {
  const replaceable = new Map(fields.filter(([name]) => !name.startsWith('image') && name !== 'code language'));
  it.each([...replaceable.keys()].flatMap((name) => openers.flatMap((opener) => places.map((where) => [name, opener, where] as const))))(
    '%s, %j at the %s',
    (name, opener, where) => {
      const field = replaceable.get(name)!;
      const { state, view, doc } = mount(field.source);
      fireEvent.mouseDown(testedBox(view, field.type));
      fireEvent.click(within(view.container).getByText('⋯'));
      fireEvent.click(within(document.querySelector('[data-more-menu]') as HTMLElement).getByText('替换'));
      const input = document.querySelector('[data-replace-panel] input') as HTMLInputElement;
      const content = where === 'start' ? `${opener} 新内容` : where === 'middle' ? `新${opener} 内容` : `新内容 ${opener}`;
      fireEvent.change(input, { target: { value: content } });
      fireEvent.click(within(view.container).getByText('应用替换'));
      const refused = document.querySelector('[data-replace-panel]') !== null;
      if (refused) {
        expect(within(document.querySelector('[data-replace-panel]') as HTMLElement).getByText(/吞进去/)).toBeTruthy();
        expect(state.doc).toBe(doc);
        return;
      }
      // Markdown source: a paragraph may become another block, but only in its own place.
      expectStaysInPlace(state.doc, doc, field.type === 'paragraph' ? null : field.type);
    },
  );

  it('refuses a paragraph that would open a fence, and takes a heading', () => {
    const { state, view, doc } = mount('一段');
    const replace = (content: string) => {
      fireEvent.mouseDown(testedBox(view, 'paragraph') ?? view.container);
      fireEvent.click(within(view.container).getByText('⋯'));
      fireEvent.click(within(document.querySelector('[data-more-menu]') as HTMLElement).getByText('替换'));
      fireEvent.change(document.querySelector('[data-replace-panel] input') as HTMLInputElement, { target: { value: content } });
      fireEvent.click(within(view.container).getByText('应用替换'));
    };
    replace('```js');
    expect(state.doc).toBe(doc);
    expect(document.querySelector('[data-replace-panel]')?.textContent).toContain(
      '这段内容会把后面的区块都吞进去（以 ```、~~~ 或 ::: 开头的一行，或没有收尾的 HTML）：换个写法再替换',
    );
    fireEvent.click(within(document.querySelector('[data-replace-panel]') as HTMLElement).getByText('取消'));
    replace('# 新标题');
    expect(parseBlocks(state.doc).map((b) => b.type)).toEqual(['heading', 'heading', 'paragraph', 'list']);
  });
});
