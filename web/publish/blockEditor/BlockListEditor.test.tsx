// @vitest-environment jsdom
// The block editor as its module body wires it: every change serialised into
// the document and the list parsed anew from it, the selection kept outside.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { parseBlocks, serializeBlocks, type Block } from '../../blocks';
import { defaultLlmConfig, llmFailure, type streamChat } from '../../ai';
import { BlockListEditor } from './BlockListEditor';
import { badImageAddressMessage, replaceBlockContent } from './replaceBlock';

afterEach(cleanup);

interface HostOptions {
  selected?: string | null;
  deleteKeyActive?: boolean;
  chat?: typeof streamChat;
}

function mount(doc: string, { selected = null, deleteKeyActive = false, chat }: HostOptions = {}) {
  const state = { doc, selected, commits: 0 };
  const onOpenAssets = vi.fn();
  function Host() {
    const [text, setText] = useState(doc);
    const [id, setId] = useState<string | null>(selected);
    state.doc = text;
    state.selected = id;
    return (
      <div>
        <p data-testid="outside">外面</p>
        <BlockListEditor
          blocks={parseBlocks(text)}
          selectedId={id}
          onSelect={setId}
          onChange={(next: readonly Block[]) => {
            state.commits++;
            setText(serializeBlocks(next));
          }}
          onOpenAssets={onOpenAssets}
          deleteKeyActive={deleteKeyActive}
          rewriteServices={chat && { chat, readConfig: () => ({ ...defaultLlmConfig, baseUrl: 'http://127.0.0.1:9/v1', apiKey: 'k', model: 'm' }) }}
        />
      </div>
    );
  }
  const view = render(<Host />);
  const box = (id: string) => view.container.querySelector(`[data-block-id="${id}"]`) as HTMLElement;
  const editor = () => view.container.querySelector('[data-block-editor]') as HTMLElement;
  return { state, view, box, editor, onOpenAssets };
}

const doc = '# 标题\n\n第一段\n\n第二段\n\n---\n';
const bar = () => document.querySelector('[data-canvas-bar]') as HTMLElement | null;
const more = (label: string) => {
  fireEvent.click(within(bar()!).getByText('⋯'));
  return within(document.querySelector('[data-more-menu]') as HTMLElement).getByText(label) as HTMLButtonElement;
};

describe('the list', () => {
  it('shows an empty document as the header, the count and the empty box, without a bar', () => {
    mount('');
    expect(screen.getByText('推文编辑区 · 点区块直接改，选中后浮条上可替换 / AI 重写 / 排序 / 删除')).toBeTruthy();
    expect(screen.getByText('0 字')).toBeTruthy();
    expect(screen.getByText('画布是空的 —— 从下面放一个区块开始')).toBeTruthy();
    expect(bar()).toBeNull();
  });

  it('selects a block on a press and clears the selection on a press beside the blocks', () => {
    const { state, box, editor } = mount(doc);
    fireEvent.mouseDown(box('paragraph-2'));
    expect(state.selected).toBe('paragraph-2');
    expect(bar()).not.toBeNull();
    fireEvent.mouseDown(editor());
    expect(state.selected).toBeNull();
  });

  it('shows an ordered list starting at 5 from 1 and keeps its start in the text', () => {
    const { state, view } = mount('5. 五\n6. 六\n');
    const list = view.container.querySelector('ol')!;
    expect(list.getAttribute('start')).toBeNull();
    expect(list.querySelectorAll('li')).toHaveLength(2);
    const item = list.querySelectorAll('li')[1] as HTMLElement;
    act(() => item.focus());
    item.append('！');
    fireEvent.input(item);
    expect(state.doc).toBe('5. 五\n6. 六！\n');
  });

  it('writes an edit of one block and leaves every other block as it was read', () => {
    const source = '# 标题\n正文紧贴标题\n\n\n- 甲\n  续行\n- 乙\n\n> 引用\n懒续行\n';
    const { state, view } = mount(source);
    const paragraph = view.container.querySelector('[data-block-id="paragraph-2"] [data-rich-field]') as HTMLElement;
    act(() => paragraph.focus());
    paragraph.append('了');
    fireEvent.input(paragraph);
    expect(state.doc).toBe(source.replace('正文紧贴标题', '正文紧贴标题了'));
  });

  // The field holds the block's text: inline Markdown is shown as typed, not formatted, and kept as it stands.
  it('shows inline Markdown as the text holds it and writes it back unchanged around an edit', () => {
    const source = '前文 **加粗** 和 [链接](https://a.test/x_(1)) `代码`\n';
    const { state, view } = mount(source);
    const field = view.container.querySelector('[data-block-id="paragraph-1"] [data-rich-field]') as HTMLElement;
    expect(field.textContent).toBe(source.trim());
    act(() => field.focus());
    field.append('了');
    fireEvent.input(field);
    expect(state.doc).toBe(`${source.trim()}了\n`);
  });

  it('keeps two columns when "1:1:1" is chosen', () => {
    const { state, view } = mount('::: columns 1:1\n左\n---\n右\n:::\n');
    const select = view.container.querySelector('[data-block-type="columns"] select') as HTMLSelectElement;
    fireEvent.change(select, { target: { value: '1:1:1' } });
    const [block] = parseBlocks(state.doc);
    expect(block.ratio).toBe('1:1:1');
    expect(block.columns).toHaveLength(2);
  });

  it('holds back a code text with a fence-closing line and warns', () => {
    const source = '```js\nlet a = 1;\n```\n\n后文\n';
    const { state, view } = mount(source);
    const area = view.container.querySelector('textarea') as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: 'let a = 1;\n```\nlet b;' } });
    expect(state.doc).toBe(source);
    expect(view.container.querySelector('[data-fence-warning]')?.textContent).toContain('第 2 行');
    fireEvent.change(area, { target: { value: 'let a = 1;\n``\nlet b;' } });
    expect(view.container.querySelector('[data-fence-warning]')).toBeNull();
    expect(parseBlocks(state.doc)[0].text).toBe('let a = 1;\n``\nlet b;');
  });
});

describe('the Delete key', () => {
  const cases: Array<[string, (p: ReturnType<typeof mount>) => void, boolean]> = [
    ['Backspace in a field edits the field only', ({ view }) => {
      const field = view.container.querySelector('[data-block-id="paragraph-2"] [data-rich-field]') as HTMLElement;
      act(() => field.focus());
      fireEvent.keyDown(field, { key: 'Backspace' });
    }, false],
    ['Delete in an input', ({ view }) => fireEvent.keyDown(view.container.querySelector('textarea, input') ?? document.body, { key: 'Delete' }), false],
    ['Backspace in the editor, outside any field', ({ editor }) => fireEvent.keyDown(editor(), { key: 'Backspace' }), true],
    ['Delete in the editor, outside any field', ({ box }) => fireEvent.keyDown(box('paragraph-2'), { key: 'Delete' }), true],
    ['Ctrl+Backspace', ({ editor }) => fireEvent.keyDown(editor(), { key: 'Backspace', ctrlKey: true }), false],
    ['Alt+Delete', ({ editor }) => fireEvent.keyDown(editor(), { key: 'Delete', altKey: true }), false],
    ['during a composition', ({ editor }) => fireEvent.keyDown(editor(), { key: 'Backspace', isComposing: true }), false],
    ['outside the editor while its module is not entered (the canvas removes its module)', () => fireEvent.keyDown(screen.getByTestId('outside'), { key: 'Delete' }), false],
  ];
  it.each(cases)('%s', (_, press, removes) => {
    const p = mount(`${doc}\n\`\`\`\nx\n\`\`\`\n`, { selected: 'paragraph-2' });
    const before = p.state.doc;
    press(p);
    if (removes) {
      expect(p.state.doc).toBe(before.replace('第一段\n\n', ''));
      expect(p.state.selected).toBeNull();
    } else {
      expect(p.state.doc).toBe(before);
      expect(p.state.selected).toBe('paragraph-2');
    }
  });

  it('acts from anywhere while the module is edited inside', () => {
    const { state } = mount(doc, { selected: 'paragraph-2', deleteKeyActive: true });
    fireEvent.keyDown(document.body, { key: 'Delete' });
    expect(state.doc).toBe('# 标题\n\n第二段\n\n---\n');
  });

  it('does nothing without a selected block', () => {
    const { state, editor } = mount(doc);
    fireEvent.keyDown(editor(), { key: 'Delete' });
    expect(state.commits).toBe(0);
  });
});

describe('the floating bar', () => {
  it('disables up on the first block and down on the last', () => {
    mount('一\n\n二\n', { selected: 'paragraph-1' });
    const menu = () => within(document.querySelector('[data-more-menu]') as HTMLElement);
    const disabled = (label: string) => (menu().getByText(label) as HTMLButtonElement).disabled;
    expect(more('上移').disabled).toBe(true);
    expect(disabled('下移')).toBe(false);
    cleanup();
    mount('一\n\n二\n', { selected: 'paragraph-2' });
    expect(more('上移').disabled).toBe(false);
    expect(disabled('下移')).toBe(true);
    cleanup();
    mount('一\n', { selected: 'paragraph-1' });
    expect(more('上移').disabled).toBe(true);
    expect(disabled('下移')).toBe(true);
  });

  it('moves, duplicates and removes through the menu', () => {
    const { state } = mount('一\n\n二\n', { selected: 'paragraph-2' });
    fireEvent.click(more('上移'));
    expect(state.doc).toBe('二\n\n一\n');
    fireEvent.click(more('复制'));
    expect(state.doc).toBe('二\n\n一\n\n一\n');
    fireEvent.click(more('删除'));
    expect(state.doc).toBe('二\n\n一\n');
  });

  it('converts to another type, and to its own type changes nothing', () => {
    const { state } = mount('一段话\n', { selected: 'paragraph-1' });
    fireEvent.click(within(bar()!).getByText('转换'));
    fireEvent.click(within(document.querySelector('[data-type-menu]') as HTMLElement).getByText('正文'));
    expect(state.commits).toBe(0);
    fireEvent.click(within(bar()!).getByText('转换'));
    fireEvent.click(within(document.querySelector('[data-type-menu]') as HTMLElement).getByText('引用'));
    expect(state.doc).toBe('> 一段话\n');
  });

  it('inserts a new block below, and offers the asset library in the type menu', () => {
    const { state, onOpenAssets } = mount('一\n\n二\n', { selected: 'paragraph-1' });
    fireEvent.click(more('插入'));
    fireEvent.click(within(document.querySelector('[data-type-menu]') as HTMLElement).getByText('分割线'));
    expect(state.doc).toBe('一\n\n---\n\n二\n');
    fireEvent.click(within(bar()!).getByText('转换'));
    fireEvent.click(screen.getByText('从资产库插入…'));
    expect(onOpenAssets).toHaveBeenCalledTimes(1);
    expect(document.querySelector('[data-type-menu]')).toBeNull();
  });

  it('closes the type menu on a press outside the bar', () => {
    mount(doc, { selected: 'paragraph-2' });
    fireEvent.click(within(bar()!).getByText('转换'));
    expect(document.querySelector('[data-type-menu]')).not.toBeNull();
    fireEvent.mouseDown(screen.getByTestId('outside'));
    expect(document.querySelector('[data-type-menu]')).toBeNull();
  });

  it('closes the more-actions menu when the selection changes', () => {
    const { box } = mount(doc, { selected: 'paragraph-2' });
    fireEvent.click(within(bar()!).getByText('⋯'));
    expect(document.querySelector('[data-more-menu]')).not.toBeNull();
    fireEvent.mouseDown(box('paragraph-3'));
    expect(document.querySelector('[data-more-menu]')).toBeNull();
  });

  it('ends a running rewrite when the replace panel opens', () => {
    let signal: AbortSignal | undefined;
    const chat = vi.fn((_c, _m, options: { signal?: AbortSignal; timeoutMs?: number } = {}) => {
      signal = options.signal;
      return new Promise((resolve) => options.signal?.addEventListener('abort', () => resolve(llmFailure('timeout', 'x'))));
    }) as unknown as typeof streamChat;
    mount(doc, { selected: 'paragraph-2', chat });
    fireEvent.click(within(bar()!).getByText('AI 重写'));
    fireEvent.click(screen.getByText('生成一版'));
    expect(signal?.aborted).toBe(false);
    fireEvent.click(more('替换'));
    expect(signal?.aborted).toBe(true);
    expect(document.querySelector('[data-rewrite-panel]')).toBeNull();
    expect(document.querySelector('[data-replace-panel]')).not.toBeNull();
  });
});

describe('an applied rewrite', () => {
  // A model's answer is text for the block, as typing is: a line of it that would
  // close the callout or open a fence stays a line of the block.
  it.each([
    ['callout', '::: tip\n提示\n:::', 'callout-2', '第一句\n:::\n第二句'],
    ['paragraph', '一段', 'paragraph-2', '第一句\n```\n第二句'],
  ])('keeps a %s one block, the rest of the document as it was', async (_, source, id, answer) => {
    const chat = vi.fn(async () => ({ ok: true, data: { content: answer, model: 'm', elapsed_ms: 1 } })) as unknown as typeof streamChat;
    const text = `# 标题\n\n${source}\n\n后文\n`;
    const { state } = mount(text, { selected: id, chat });
    fireEvent.click(within(bar()!).getByText('AI 重写'));
    fireEvent.click(screen.getByText('生成一版'));
    fireEvent.click(await screen.findByText('应用这一版'));
    const blocks = parseBlocks(state.doc);
    expect(blocks.map((b) => b.type)).toEqual(['heading', id.split('-')[0], 'paragraph']);
    expect(blocks[1].text.replace(/\u200b/g, '')).toBe(answer);
    expect(state.doc.endsWith('\n\n后文\n')).toBe(true);
  });
});

describe('the replace panel', () => {
  it.each([
    ['a paragraph by spaces only', '一段\n', 'paragraph-1', '   ', '不能替换成空内容：空区块存盘时会整块消失。要删这块请用「删除」'],
  ])('refuses %s and keeps the block', (_, source, id, input, error) => {
    const { state } = mount(source, { selected: id });
    fireEvent.click(more('替换'));
    const first = document.querySelector('[data-replace-panel] input') as HTMLInputElement;
    expect(document.activeElement).toBe(first);
    fireEvent.change(first, { target: { value: input } });
    fireEvent.keyDown(first, { key: 'Enter' });
    expect(screen.getByRole('alert').textContent).toBe(error);
    expect(state.doc).toBe(source);
    fireEvent.change(first, { target: { value: `${input}x` } });
    expect(screen.queryByRole('alert')).toBeNull();
  });

  it.each([
    ['a local path', '/home/u/my pics/a (1) <x>.png', '</home/u/my pics/a (1%29 \\<x\\>.png>'],
    ['a web address', 'https://x.test/a).png', 'https://x.test/a%29.png'],
  ])('writes %s with spaces and brackets so it renders and stays an image; reopened, the panel shows it as typed', (_, typed, written) => {
    const { state } = mount('![图](a.png)\n', { selected: 'image-1' });
    fireEvent.click(more('替换'));
    const address = document.querySelector('[data-replace-panel] input') as HTMLInputElement;
    fireEvent.change(address, { target: { value: typed } });
    fireEvent.click(screen.getByText('应用替换'));
    expect(state.doc).toBe(`![图](${written})\n`);
    expect(parseBlocks(state.doc)[0]).toMatchObject({ type: 'image', src: written });
    fireEvent.click(more('替换'));
    expect((document.querySelector('[data-replace-panel] input') as HTMLInputElement).value).toBe(typed);
  });

  it('refuses an address with a line break', () => {
    expect(replaceBlockContent({ ...parseBlocks('![图](a.png)\n')[0]! }, '/a\nb.png', '图')).toEqual({ ok: false, error: badImageAddressMessage });
  });

  it('replaces a paragraph by Markdown source, which is read back as what it says', () => {
    const { state } = mount('一段\n\n后面\n', { selected: 'paragraph-1' });
    fireEvent.click(more('替换'));
    const first = document.querySelector('[data-replace-panel] input') as HTMLInputElement;
    fireEvent.change(first, { target: { value: '  # 新标题 ' } });
    fireEvent.click(screen.getByText('应用替换'));
    expect(state.doc).toBe('# 新标题\n\n后面\n');
    expect(document.querySelector('[data-replace-panel]')).toBeNull();
  });

  it('empties an image address and replaces the caption with the trimmed input', () => {
    const { state } = mount('![旧图注](https://x.test/a.png)\n', { selected: 'image-1' });
    fireEvent.click(more('替换'));
    const [address, caption] = document.querySelectorAll('[data-replace-panel] input') as NodeListOf<HTMLInputElement>;
    expect(address.value).toBe('https://x.test/a.png');
    expect(caption.value).toBe('旧图注');
    fireEvent.change(address, { target: { value: ' ' } });
    fireEvent.change(caption, { target: { value: '  新图注 ' } });
    fireEvent.keyDown(caption, { key: 'Enter' });
    const [image] = parseBlocks(state.doc);
    expect(image).toMatchObject({ type: 'image', src: '', alt: '新图注' });
  });
});

describe('dragging', () => {
  function drag(p: ReturnType<typeof mount>, onto: string) {
    const handle = bar()!.querySelector('[data-drag-handle]') as HTMLElement;
    const dataTransfer = { setData: vi.fn(), effectAllowed: '', dropEffect: '' };
    fireEvent.dragStart(handle, { dataTransfer });
    const row = p.box(onto).parentElement as HTMLElement;
    fireEvent.dragOver(row, { dataTransfer });
    fireEvent.drop(row, { dataTransfer });
    fireEvent.dragEnd(handle, { dataTransfer });
    return dataTransfer;
  }

  it.each([
    ['its own row', 'paragraph-2'],
    ['the row right below it', 'paragraph-3'],
  ])('changes nothing on a drop on %s', (_, onto) => {
    const p = mount('一\n\n二\n\n三\n', { selected: 'paragraph-2' });
    drag(p, onto);
    expect(p.state.commits).toBe(0);
  });

  it('puts the block before the row it is dropped on', () => {
    const p = mount('一\n\n二\n\n三\n', { selected: 'paragraph-3' });
    const dataTransfer = drag(p, 'paragraph-1');
    expect(dataTransfer.setData).toHaveBeenCalledWith('text/plain', 'paragraph-3');
    expect(dataTransfer.effectAllowed).toBe('move');
    expect(p.state.doc).toBe('三\n\n一\n\n二\n');
  });
});
