// @vitest-environment jsdom
import { cleanup, fireEvent, render, renderHook, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AppFrame, type AppFrameProps } from './AppFrame';
import { useCanvasPanels, useCanvasRequests } from './canvasRequests';
import type { ShellMode, ViewMode } from './shellMode';
import { StatusBar } from '../writing/status/StatusBar';
import type { DocumentCommands } from '../writing/toolbar/documentCommands';
import { Toolbar } from '../writing/toolbar/Toolbar';

afterEach(cleanup);

function frameProps(overrides: Partial<AppFrameProps> & { viewMode?: ViewMode } = {}): AppFrameProps {
  const canvas = renderHook(() => useCanvasRequests()).result.current;
  const panels = renderHook(() => useCanvasPanels()).result.current;
  const { viewMode = 'split', ...rest } = overrides;
  return {
    shellMode: 'writing',
    onSelectMode: vi.fn(),
    focusMode: false,
    onLeaveFocus: vi.fn(),
    overlayOpen: false,
    paletteOpen: false,
    detailOpen: false,
    onOpenDetail: vi.fn(),
    llmPanelOpen: false,
    onOpenLlm: vi.fn(),
    draftRestored: false,
    onDismissDraft: vi.fn(),
    alertText: null,
    onCloseAlert: vi.fn(),
    status: null,
    pendingUpdate: null,
    updating: false,
    onInstallUpdate: vi.fn(),
    onDismissUpdate: vi.fn(),
    writing: {
      editorPane: <p>editor pane</p>,
      previewPane: <p>preview pane</p>,
      viewMode,
      sidebarOpen: true,
      sidebarWidth: 240,
      onSidebarDrag: vi.fn(),
      splitRatio: 0.5,
      onSplitDrag: vi.fn(),
    },
    publish: { canvas, panels },
    ...rest,
  };
}

const present = (testId: string) => screen.queryByTestId(testId) !== null;
const splitters = () => screen.queryAllByRole('separator').map((el) => el.getAttribute('title'));

describe('AppFrame by mode', () => {
  it.each<[ShellMode, boolean, Record<string, boolean>, (string | null)[]]>([
    ['writing', false, { 'mode-switcher': true, 'writing-sidebar': true, 'editor-section': true, 'preview-section': true }, ['拖动调整侧栏宽度', '拖动调整编辑/预览比例']],
    ['writing', true, { 'mode-switcher': false, 'writing-sidebar': false, 'editor-section': true, 'preview-section': true }, ['拖动调整编辑/预览比例']],
    ['publish', false, { 'mode-switcher': true, 'publish-area': true, 'editor-section': false }, []],
    ['publish', true, { 'mode-switcher': false, 'publish-area': true }, []],
    ['assistant', false, { 'mode-switcher': true, 'assistant-area': true, 'publish-area': false, 'writing-area': false }, []],
  ])('%s mode with focus %s', (shellMode, focusMode, expected, splitterTitles) => {
    render(<AppFrame {...frameProps({ shellMode, focusMode })} />);
    for (const [testId, shown] of Object.entries(expected)) expect([testId, present(testId)]).toEqual([testId, shown]);
    expect(splitters()).toEqual(splitterTitles);
    expect(screen.queryByRole('button', { name: '退出专注' }) !== null).toBe(focusMode);
  });

  it.each<[ViewMode, boolean, boolean, boolean]>([
    ['write', true, false, false],
    ['split', true, true, true],
    ['preview', false, false, true],
  ])('view %s: editor %s, splitter %s, preview %s', (viewMode, editor, splitter, preview) => {
    render(<AppFrame {...frameProps({ viewMode, writing: { ...frameProps().writing, viewMode, sidebarOpen: false } })} />);
    expect([present('editor-section'), splitters().includes('拖动调整编辑/预览比例'), present('preview-section')]).toEqual([editor, splitter, preview]);
  });

  it('the split view gives the editor its share of the width; write view lets it fill the row', () => {
    const { rerender } = render(<AppFrame {...frameProps({ writing: { ...frameProps().writing, splitRatio: 0.6 } })} />);
    expect(screen.getByTestId('editor-section').style.flexBasis).toBe('60%');
    rerender(<AppFrame {...frameProps({ writing: { ...frameProps().writing, viewMode: 'write', splitRatio: 0.6 } })} />);
    expect(screen.getByTestId('editor-section').style.flexBasis).toBe('');
  });

  it('the panes go into their sections and focus mode can be left by its button', () => {
    const props = frameProps({ focusMode: true });
    render(<AppFrame {...props} />);
    expect(screen.getByTestId('editor-section').textContent).toBe('editor pane');
    expect(screen.getByTestId('preview-section').textContent).toBe('preview pane');
    fireEvent.click(screen.getByRole('button', { name: '退出专注' }));
    expect(props.onLeaveFocus).toHaveBeenCalledTimes(1);
  });

  it('the restored-draft banner stays in focus mode and "知道了" only dismisses it', () => {
    const props = frameProps({ focusMode: true, draftRestored: true });
    render(<AppFrame {...props} />);
    expect(screen.getByText('上次关掉时还有没保存的改动，已经给你恢复了。')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '丢掉这份' })).toBeNull();
    fireEvent.click(screen.getByRole('button', { name: '知道了' }));
    expect(props.onDismissDraft).toHaveBeenCalledTimes(1);
  });

  it.each([
    ['the restored-draft banner', { draftRestored: true, onDiscardDraft: vi.fn() }, '丢掉这份'],
    [
      'the waiting-drafts strip',
      { waitingDrafts: { drafts: [{ key: 'velmora-draft-unsaved', draft: { path: null, name: '未命名.md', content: 'x', savedAt: 1, dirty: true } }], onOpen: vi.fn(), onRemove: vi.fn() } },
      '删除草稿',
    ],
  ])('in focus mode with %s, "退出专注" takes a row of its own above it instead of floating over its buttons', (_name, extra, discard) => {
    render(<AppFrame {...frameProps({ focusMode: true, ...extra })} />);
    const exit = screen.getByRole('button', { name: '退出专注' });
    const row = screen.getByTestId('focus-exit-row');
    expect(row.contains(exit)).toBe(true);
    expect(exit.className).not.toMatch(/(^|\s)(absolute|fixed)(\s|$)/);
    // The row comes before the strip in the page's flow, so the strip lies below it.
    expect(row.compareDocumentPosition(screen.getByRole('button', { name: discard })) & Node.DOCUMENT_POSITION_FOLLOWING).toBeTruthy();
  });

  it('in focus mode without a strip "退出专注" floats in the corner and takes no row', () => {
    render(<AppFrame {...frameProps({ focusMode: true })} />);
    expect(screen.getByRole('button', { name: '退出专注' }).className).toMatch(/(^|\s)absolute(\s|$)/);
    expect(screen.queryByTestId('focus-exit-row')).toBeNull();
  });

  it('a long document\'s first frame: the text in its place, each bar an empty box of the bar\'s own size until the bars come', () => {
    const bars = {
      toolbar: <Toolbar config={{}} actions={{} as DocumentCommands} onToggleItem={vi.fn()} />,
      statusBar: <StatusBar path={null} dirty={false} chars={0} savedAt={null} status={null} mode="split" onModeChange={vi.fn()} />,
      draftRestored: true,
      waitingDrafts: { drafts: [{ key: 'velmora-draft-x', draft: { path: null, name: 'x.md', content: 'x', savedAt: 1, dirty: true } }], onOpen: vi.fn(), onRemove: vi.fn() },
    };
    const ids = ['mode-switcher', 'toolbar', 'draft-banner', 'waiting-drafts', 'writing-area', 'status-bar'];
    // The boxes in the root's column, top down, by their classes.
    const column = (container: HTMLElement) => [...container.querySelector('[data-testid="app-root"]')!.children].map((el) => el.className);
    const held = render(<AppFrame {...frameProps({ ...bars, barsHeld: true })} />);
    expect(screen.getByTestId('editor-section').textContent).toBe('editor pane');
    for (const id of ids.filter((i) => i !== 'writing-area')) expect([id, present(id)]).toEqual([id, false]);
    expect(screen.queryAllByRole('button')).toEqual([]);
    const heldColumn = column(held.container);
    const strut = held.container.querySelector('[data-testid="toolbar-stand-in"] > *')?.className;
    held.unmount();
    const shown = render(<AppFrame {...frameProps({ ...bars })} />);
    for (const id of ids) expect([id, present(id)]).toEqual([id, true]);
    // Each stand-in has the box of the bar that takes its place (the toolbar's: one row of its buttons' height).
    expect(heldColumn).toEqual(column(shown.container));
    expect(strut).toBe('h-8');
    expect(screen.getByTestId('toolbar').querySelector('button')?.className).toMatch(/(^|\s)h-8(\s|$)/);
  });

  it('the alert bar shows its text in every mode, focus included', () => {
    const props = frameProps({ shellMode: 'assistant', focusMode: true, alertText: '保存失败：磁盘满' });
    render(<AppFrame {...props} />);
    expect(screen.getByRole('alert').textContent).toContain('保存失败：磁盘满');
  });
});

// A colour utility that paints a light surface whatever the theme: white, or
// a palette step from 50 to 300 without an opacity suffix.
const fixedLightBackground = /(^|\s)(hover:)?bg-(white|[a-z]+-(50|100|200|300))(?=\s|$)/;

describe('AppFrame in the dark theme', () => {
  it.each<[ShellMode, ViewMode]>([
    ['writing', 'split'],
    ['writing', 'preview'],
    ['publish', 'split'],
    ['assistant', 'split'],
  ])('%s (%s): every surface, banner and bar takes its colour from the tokens', (shellMode, viewMode) => {
    render(
      <AppFrame
        {...frameProps({
          shellMode,
          viewMode,
          draftRestored: true,
          onDiscardDraft: vi.fn(),
          alertText: '保存失败：没有权限',
          status: '已保存 /d/a.md',
          waitingDrafts: {
            drafts: [{ key: 'velmora-draft-unsaved', draft: { path: null, name: '未命名.md', content: 'x', savedAt: 1, dirty: true } }],
            onOpen: vi.fn(),
            onRemove: vi.fn(),
          },
        })}
      />,
    );
    const offenders = [...document.querySelectorAll('[class]')]
      .map((el) => el.getAttribute('class') ?? '')
      .filter((cls) => fixedLightBackground.test(cls));
    expect(offenders).toEqual([]);
  });
});
