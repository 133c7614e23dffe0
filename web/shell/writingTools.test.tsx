// @vitest-environment jsdom
// The toolbar, the emoji popover, the find bar and the status bar as the root
// component wires them, on the real editor.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it } from 'vitest';
import { allowLayoutlessEditor, editorText, editorView, typeWholeText } from '../writing/editor.test-util';
import { findMarkRanges } from '../writing/find/findMarks';
import { mountedEditor } from '../writing/mountedEditor';
import { toolbarItems } from '../writing/toolbar/toolbarItems';
import { App } from './App';
import { resetDraftSession } from './drafts';

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
});
afterEach(cleanup);
beforeAll(allowLayoutlessEditor);

function start(doc: string, extra: Record<string, string> = {}) {
  localStorage.setItem('velmora-app-mode', 'writing');
  localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content: doc, savedAt: 1, dirty: true }));
  for (const [k, v] of Object.entries(extra)) localStorage.setItem(k, v);
  return render(<App />);
}

const key = (init: KeyboardEventInit) => act(() => void fireEvent.keyDown(window, init));
const select = (start: number, end = start) => act(() => editorView().dispatch({ selection: { anchor: start, head: end } }));
const selection = () => {
  const el = mountedEditor()!.el!;
  return [el.selectionStart, el.selectionEnd];
};
const toolbar = () => screen.getByRole('toolbar', { name: '工具栏' });
const button = (name: string) => within(toolbar()).getByRole('button', { name });
/** Presses like a mouse: the press, then the click; answers whether the press kept the focus where it was. */
function press(el: HTMLElement): boolean {
  const kept = !fireEvent.mouseDown(el);
  fireEvent.click(el);
  return kept;
}

describe('the toolbar', () => {
  it('shows the 22 default items with a separator before each group, then the publish bar and the gear', () => {
    start('x');
    const bar = toolbar();
    const faces = [...bar.querySelectorAll('[data-testid="toolbar-separator"], button[title]')]
      .filter((el) => !el.closest('[data-testid="writing-publish-bar"]'))
      .map((el) => (el.tagName === 'SPAN' ? `|${el.getAttribute('title') ?? ''}` : el.textContent));
    expect(faces.join(' ')).toBe('|文件 新 开 存 入 |编辑 ↺ ↻ 找 |格式 H1 H2 B I Aa |插入 • ❝ 链 图 ``` ☺ 码 |视图 览 ◐ 栏 ⚙');
    // The publish bar sits between the items and the gear.
    const publish = within(bar).getByTestId('writing-publish-bar');
    expect(publish.compareDocumentPosition(button('侧栏')) & Node.DOCUMENT_POSITION_PRECEDING).toBeTruthy();
    expect(publish.compareDocumentPosition(button('自定义工具栏')) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
    // The import dialog gives its item an action.
    expect((button('导入网页') as HTMLButtonElement).disabled).toBe(false);
  });

  it('"B" wraps the selected word, keeps it selected, and the press leaves the focus in the editor', () => {
    start('one word here');
    select(4, 8);
    expect(press(button('加粗'))).toBe(true);
    expect(editorText()).toBe('one **word** here');
    expect(selection()).toEqual([6, 10]);
  });

  it('Ctrl+B then Ctrl+Z gives the text back in one step; Ctrl+Y and Ctrl+Shift+Z redo', () => {
    start('one word here');
    select(4, 8);
    key({ key: 'b', ctrlKey: true });
    expect(editorText()).toBe('one **word** here');
    key({ key: 'z', ctrlKey: true });
    expect(editorText()).toBe('one word here');
    key({ key: 'y', ctrlKey: true });
    expect(editorText()).toBe('one **word** here');
    key({ key: 'z', ctrlKey: true });
    key({ key: 'Z', ctrlKey: true, shiftKey: true });
    expect(editorText()).toBe('one **word** here');
  });

  it('an item switched off in the customiser is gone at once and after a restart; the panel closes on a press outside', () => {
    const first = start('x');
    fireEvent.click(button('自定义工具栏'));
    const panel = screen.getByTestId('toolbar-customizer');
    expect(within(panel).getAllByRole('checkbox')).toHaveLength(32);
    fireEvent.click(within(panel).getByRole('checkbox', { name: '引用' }));
    fireEvent.click(within(panel).getByRole('checkbox', { name: '智能补全' }));
    expect(within(toolbar()).queryByRole('button', { name: '引用' })).toBeNull();
    expect((button('智能补全') as HTMLButtonElement).disabled).toBe(true);
    const stored = JSON.parse(localStorage.getItem('markdown-toolbar-config')!);
    expect(stored).toMatchObject({ quote: false, smartCompletion: true, __v: 3 });
    expect(Object.keys(stored)).toHaveLength(33);
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId('toolbar-customizer')).toBeNull();
    first.unmount();
    render(<App />);
    expect(within(toolbar()).queryByRole('button', { name: '引用' })).toBeNull();
  });

  it('with every item off only the publish bar and the gear are left', () => {
    const off = Object.fromEntries(toolbarItems.map((it) => [it.id, false]));
    start('x', { 'markdown-toolbar-config': JSON.stringify({ ...off, __v: 3 }) });
    const own = within(toolbar())
      .getAllByRole('button')
      .filter((el) => !el.closest('[data-testid="writing-publish-bar"]'));
    expect(own.map((el) => el.getAttribute('aria-label'))).toEqual(['自定义工具栏']);
    expect(toolbar().querySelectorAll('[data-testid="toolbar-separator"]')).toHaveLength(0);
  });
});

describe('the emoji popover', () => {
  const pick = (emoji: string) => press(within(screen.getByTestId('emoji-picker')).getByTitle(emoji));
  const tab = (label: string) => press(within(screen.getByTestId('emoji-picker')).getByRole('tab', { name: label }));

  it('inserts at the caret with the caret after, two and three code units, several picks in a row', () => {
    start('x');
    typeWholeText('');
    fireEvent.click(button('表情'));
    expect(pick('⚠\uFE0F')).toBe(true);
    expect(editorText()).toBe('⚠\uFE0F');
    expect(selection()).toEqual([2, 2]);
    tab('手势');
    pick('🖐\uFE0F');
    pick('👍');
    expect(editorText()).toBe('⚠\uFE0F🖐\uFE0F👍');
    expect(selection()).toEqual([7, 7]);
    expect(screen.getByTestId('emoji-picker')).toBeTruthy();
  });

  it('replaces the selection; after closing it opens on 常用 again', () => {
    start('a bad day');
    select(2, 5);
    fireEvent.click(button('表情'));
    tab('动物');
    pick('🐶');
    expect(editorText()).toBe('a 🐶 day');
    fireEvent.mouseDown(document.body);
    expect(screen.queryByTestId('emoji-picker')).toBeNull();
    fireEvent.click(button('表情'));
    expect(within(screen.getByTestId('emoji-picker')).getByRole('tab', { selected: true }).textContent).toBe('常用');
  });

  it('inserts nothing in the preview-only view', () => {
    start('text', { 'velmora-mode-layout': JSON.stringify({ tri: 'preview', sidebar: false }) });
    fireEvent.click(button('表情'));
    pick('✅');
    expect(mountedEditor()).toBeNull();
    fireEvent.click(within(screen.getByTestId('status-bar')).getByRole('button', { name: '编辑' }));
    expect(editorText()).toBe('text');
  });
});

describe('the find bar', () => {
  const field = () => screen.getByRole('textbox', { name: '查找' }) as HTMLInputElement;
  const count = () => screen.getByTestId('find-count').textContent;
  const type = (text: string) => fireEvent.change(field(), { target: { value: text } });

  it('Ctrl+F opens it with the focus in the field; typing selects the first match while the focus stays; Enter and Shift+Enter step around', () => {
    start('aaaa');
    key({ key: 'f', ctrlKey: true });
    expect(document.activeElement).toBe(field());
    expect(count()).toBe('无结果');
    expect((screen.getByRole('button', { name: '下一个' }) as HTMLButtonElement).disabled).toBe(true);
    type('aa');
    expect(count()).toBe('1 / 2');
    expect(selection()).toEqual([0, 2]);
    expect(findMarkRanges(editorView())).toEqual([
      { start: 0, end: 2 },
      { start: 2, end: 4 },
    ]);
    expect(document.activeElement).toBe(field());
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(count()).toBe('2 / 2');
    expect(selection()).toEqual([2, 4]);
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(count()).toBe('1 / 2');
    fireEvent.keyDown(field(), { key: 'Enter', shiftKey: true });
    expect(count()).toBe('2 / 2');
    expect(editorText()).toBe('aaaa');
    // The copy button stands below the bar.
    expect(screen.getByTitle('一键复制整篇 Markdown 源码').style.top).toBe('48px');
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(screen.queryByTestId('find-bar')).toBeNull();
    expect(findMarkRanges(editorView())).toEqual([]);
    expect(screen.getByTitle('一键复制整篇 Markdown 源码').style.top).toBe('8px');
  });

  it('an edit that leaves fewer matches shows the last without moving the selection; next goes to the first', () => {
    start('x x x x');
    key({ key: 'f', ctrlKey: true });
    type('x');
    for (let i = 0; i < 3; i++) fireEvent.keyDown(field(), { key: 'Enter' });
    expect(count()).toBe('4 / 4');
    select(1);
    act(() => editorView().dispatch({ changes: { from: 3, to: 7 }, userEvent: 'delete' }));
    expect(editorText()).toBe('x x');
    expect(count()).toBe('2 / 2');
    expect(selection()).toEqual([1, 1]);
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(count()).toBe('1 / 2');
    expect(selection()).toEqual([0, 1]);
  });

  it('the preview view draws no bar; back in split the bar shows the kept query; a plain Escape closes it', () => {
    start('Abc abc');
    key({ key: 'f', ctrlKey: true });
    type('ABC');
    fireEvent.keyDown(field(), { key: 'Enter' });
    const modes = within(screen.getByTestId('status-bar'));
    fireEvent.click(modes.getByRole('button', { name: '预览' }));
    expect(screen.queryByTestId('find-bar')).toBeNull();
    expect(screen.queryByTestId('editor-section')).toBeNull();
    fireEvent.click(modes.getByRole('button', { name: '分屏' }));
    expect(field().value).toBe('ABC');
    expect(count()).toBe('2 / 2');
    expect(selection()).toEqual([4, 7]);
    key({ key: 'Escape' });
    expect(screen.queryByTestId('find-bar')).toBeNull();
  });
});

describe('leaving the find bar', () => {
  const field = () => screen.getByRole('textbox', { name: '查找' }) as HTMLInputElement;

  it.each([
    ['Escape in the field', () => fireEvent.keyDown(field(), { key: 'Escape' })],
    ['its close button', () => press(screen.getByRole('button', { name: '关闭查找' }))],
  ])('by %s puts the caret at the current match with the focus in the editor', (_how, leave) => {
    start('one two one two');
    select(15);
    key({ key: 'f', ctrlKey: true });
    fireEvent.change(field(), { target: { value: 'two' } });
    fireEvent.keyDown(field(), { key: 'Enter' });
    expect(selection()).toEqual([12, 15]);
    act(() => void leave());
    expect(screen.queryByTestId('find-bar')).toBeNull();
    expect(selection()).toEqual([12, 12]);
    expect(document.activeElement).toBe(editorView().contentDOM);
  });

  it('with no match leaves the editor selection as it was, focused', () => {
    start('abc');
    select(1, 2);
    key({ key: 'f', ctrlKey: true });
    fireEvent.change(field(), { target: { value: 'zz' } });
    fireEvent.keyDown(field(), { key: 'Escape' });
    expect(selection()).toEqual([1, 2]);
    expect(document.activeElement).toBe(editorView().contentDOM);
  });
});

describe('popovers and menus', () => {
  const popovers = {
    emoji: { open: () => press(button('表情')), shown: () => screen.queryByTestId('emoji-picker') },
    gear: { open: () => press(button('自定义工具栏')), shown: () => screen.queryByTestId('toolbar-customizer') },
    display: { open: () => press(button('字号与字体')), shown: () => screen.queryByTestId('display-popover') },
    platform: {
      open: () => press(within(screen.getByTestId('writing-publish-bar')).getByTitle('选平台，点了直接复制成该平台格式')),
      shown: () => screen.queryByRole('menu'),
    },
    exports: { open: () => press(within(screen.getByTestId('writing-publish-bar')).getByRole('button', { name: '发布产物' })), shown: () => screen.queryByRole('menu') },
  };

  it.each(Object.entries(popovers))('%s: Escape closes it and the focus is back in the editor, with the selection kept', (_name, popover) => {
    start('some text');
    select(2, 4);
    act(() => void popover.open());
    const shown = popover.shown()!;
    expect(shown).not.toBeNull();
    // The focus may have gone into it (a checkbox of the customiser takes it when clicked).
    const inside = shown.matches('button, input') ? shown : shown.querySelector<HTMLElement>('button, input');
    act(() => (inside as HTMLElement).focus());
    key({ key: 'Escape' });
    expect(popover.shown()).toBeNull();
    expect(document.activeElement).toBe(editorView().contentDOM);
    expect(selection()).toEqual([2, 4]);
  });

  it('the "Aa" popover closes on a press outside it, and a press inside keeps it', () => {
    start('x');
    act(() => void popovers.display.open());
    fireEvent.mouseDown(screen.getByTestId('display-popover'));
    expect(popovers.display.shown()).not.toBeNull();
    fireEvent.mouseDown(editorView().contentDOM);
    expect(popovers.display.shown()).toBeNull();
  });

  it('one at a time: opening one closes the other, also when it is opened without a press outside', () => {
    start('x');
    act(() => void popovers.emoji.open());
    act(() => void popovers.display.open());
    expect(popovers.display.shown()).not.toBeNull();
    expect(screen.queryByText('常用')).toBeNull();
    // Clicks alone (no press before them), as keyboard activation gives.
    act(() => void fireEvent.click(button('表情')));
    expect(screen.queryByText('常用')).not.toBeNull();
    expect(popovers.display.shown()).toBeNull();
  });

  it('Escape with the find bar open closes the popover first, then the bar', () => {
    start('abc');
    key({ key: 'f', ctrlKey: true });
    act(() => void popovers.gear.open());
    key({ key: 'Escape' });
    expect(popovers.gear.shown()).toBeNull();
    expect(screen.queryByTestId('find-bar')).not.toBeNull();
    key({ key: 'Escape' });
    expect(screen.queryByTestId('find-bar')).toBeNull();
  });

  it('a button whose popover is open shows no tooltip over it', () => {
    start('x');
    act(() => void popovers.display.open());
    expect(button('字号与字体').getAttribute('title')).toBeNull();
    key({ key: 'Escape' });
    expect(button('字号与字体').getAttribute('title')).toBe('字号与字体');
  });
});

describe('the status bar', () => {
  it('names an unsaved document, marks an edit, counts characters and switches the view', () => {
    start('');
    const bar = within(screen.getByTestId('status-bar'));
    expect(bar.getByTestId('status-path').textContent).toBe('未命名（未保存到磁盘）');
    typeWholeText('新的字');
    expect(bar.getByTestId('status-saved').textContent).toBe('● 未保存');
    expect(bar.getByRole('button', { name: '分屏' }).getAttribute('aria-pressed')).toBe('true');
    fireEvent.click(bar.getByRole('button', { name: '编辑' }));
    expect(screen.queryByTestId('preview-section')).toBeNull();
    expect(JSON.parse(localStorage.getItem('velmora-mode-layout')!)).toMatchObject({ tri: 'write' });
  });
});
