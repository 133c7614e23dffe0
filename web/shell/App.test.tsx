// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { allowLayoutlessEditor, editorText, typeWholeText } from '../writing/editor.test-util';
import { App } from './App';
import { resetDraftSession } from './drafts';
import { latestDocumentSnapshot } from './recoveryDraft';
import { viewsLoaded } from './testing/viewsLoaded';
import { welcomeDocument } from './welcome';

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
beforeAll(allowLayoutlessEditor);

const root = () => screen.getByTestId('app-root');
const mode = () => root().getAttribute('data-shell-mode');
const paletteOpen = () => root().getAttribute('data-palette-open') === 'true';
const key = (init: KeyboardEventInit) => act(() => void fireEvent.keyDown(window, init));

function leaveGuardPrevents(): boolean {
  const event = new Event('beforeunload', { cancelable: true });
  window.dispatchEvent(event);
  return event.defaultPrevented;
}

describe('App at start', () => {
  it('first start: the welcome document in the assistant mode, saved, no path', () => {
    render(<App />);
    expect(mode()).toBe('assistant');
    expect(screen.getByTestId('assistant-area')).toBeTruthy();
    expect(latestDocumentSnapshot()).toEqual({ doc: welcomeDocument, diskText: welcomeDocument, filePath: null, dirty: false });
    expect(leaveGuardPrevents()).toBe(false);

    key({ key: '2', ctrlKey: true });
    expect(screen.getByLabelText('Markdown 正文')).toBeTruthy();
    expect(editorText()).toBe(welcomeDocument);
    expect(editorText()!.split('\n')).toHaveLength(18);
    // The normalised layout is written back at start.
    expect(JSON.parse(localStorage.getItem('velmora-mode-layout') ?? 'null')).toEqual({ tri: 'split', sidebar: true });
  });

  it.each([
    ['publish', 'publish'],
    ['writing', 'writing'],
    ['Writing', 'assistant'],
    ['publish ', 'assistant'],
  ])('stored mode %j starts in %s and stays stored as it was', (stored, shown) => {
    localStorage.setItem('velmora-app-mode', stored);
    render(<App />);
    expect(mode()).toBe(shown);
    expect(localStorage.getItem('velmora-app-mode')).toBe(stored);
  });

  it('a restored draft: the draft is the text, it counts as unsaved, the banner shows and "知道了" keeps the text', () => {
    localStorage.setItem('velmora-app-mode', 'writing');
    localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content: '# 草稿', savedAt: 1, dirty: true }));
    render(<App />);
    expect(latestDocumentSnapshot()).toEqual({ doc: '# 草稿', diskText: '', filePath: null, dirty: true });
    expect(screen.getByTestId('draft-banner')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '知道了' }));
    expect(screen.queryByTestId('draft-banner')).toBeNull();
    expect(editorText()).toBe('# 草稿');
  });

  it.each([
    ['a short draft: every pane at once', '# 草稿\n\n正文', false],
    ['a long draft: the editor with its text first, the preview and the sidebar right after', `# 长稿\n\n${'很长的一段正文。'.repeat(8_000)}`, true],
  ])('%s', async (_name, content, held) => {
    localStorage.setItem('velmora-app-mode', 'writing');
    localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content, savedAt: 1, dirty: true }));
    render(<App />);
    expect(editorText()).toBe(content);
    expect(screen.getByTestId('writing-sidebar')).toBeTruthy();
    expect([screen.queryByTestId('preview-frame') === null, screen.queryByTestId('sidebar') === null]).toEqual([held, held]);
    // After the first frame: on a loaded machine that can take longer than the library's one second.
    await screen.findByTestId('preview-frame', {}, { timeout: 15_000 });
    expect(screen.getByTestId('sidebar')).toBeTruthy();
    expect(editorText()).toBe(content);
  });

  it('an edit through the editor makes the document dirty and arms the leave-page guard', () => {
    localStorage.setItem('velmora-app-mode', 'writing');
    render(<App />);
    typeWholeText('# 新稿');
    expect(latestDocumentSnapshot()).toMatchObject({ doc: '# 新稿', filePath: null, dirty: true });
    expect(leaveGuardPrevents()).toBe(true);
    // Switching modes keeps the document.
    key({ key: '3', ctrlKey: true });
    key({ key: '2', ctrlKey: true });
    expect(editorText()).toBe('# 新稿');
  });
});

describe('App messages and drafts', () => {
  it('draws the status line at the foot of the writing and publish modes, for 2.6 s', () => {
    vi.useFakeTimers();
    try {
      localStorage.setItem('velmora-app-mode', 'writing');
      // An old settings key is moved at start, which the status line reports.
      localStorage.setItem('toolbar-config', '{}');
      render(<App />);
      const line = () => screen.getByTestId('status-message').textContent;
      expect(line()).toContain('已迁移旧设置');
      key({ key: '3', ctrlKey: true });
      expect(line()).toContain('已迁移旧设置');
      key({ key: '1', ctrlKey: true });
      expect(screen.queryByTestId('status-bar')).toBeNull();
      key({ key: '2', ctrlKey: true });
      act(() => vi.advanceTimersByTime(2600));
      expect(line()).not.toContain('已迁移旧设置');
    } finally {
      vi.useRealTimers();
    }
  });

  it('offers the drafts that wait beside the restored one, and opens one in place of it', async () => {
    localStorage.setItem('velmora-app-mode', 'writing');
    localStorage.setItem('markdown-recent-files', JSON.stringify([{ path: '/d/a.md', name: 'a.md', createdAt: 1, lastModifiedAt: 1, lastOpenedAt: 1 }]));
    localStorage.setItem('velmora-draft-/d/a.md', JSON.stringify({ path: '/d/a.md', name: 'a.md', content: 'file work', savedAt: 2, dirty: true }));
    localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content: 'untitled work', savedAt: 1, dirty: true }));
    vi.spyOn(window, 'confirm').mockReturnValue(true);
    render(<App />);
    const editor = () => editorText();
    expect(editor()).toBe('file work');
    expect(screen.getByTestId('waiting-drafts').textContent).toContain('还有一份没保存的草稿：未命名.md');
    await act(async () => fireEvent.click(screen.getByRole('button', { name: '打开草稿' })));
    expect(editor()).toBe('untitled work');
    expect(screen.getByTestId('waiting-drafts').textContent).toContain('还有一份没保存的草稿：a.md');
  });
});

describe('App keys', () => {
  it.each(['assistant', 'writing', 'publish'])('Ctrl+Shift+K toggles the palette in the %s mode', (stored) => {
    localStorage.setItem('velmora-app-mode', stored);
    render(<App />);
    key({ key: 'K', ctrlKey: true, shiftKey: true });
    expect(paletteOpen()).toBe(true);
    key({ key: 'k', metaKey: true, shiftKey: true, altKey: true });
    expect(paletteOpen()).toBe(false);
    key({ key: 'k', ctrlKey: true });
    expect(paletteOpen()).toBe(false);
    expect(mode()).toBe(stored);
  });

  it('Ctrl+Shift+K acts while another overlay is open, and Escape closes the palette', () => {
    localStorage.setItem('velmora-app-mode', 'writing');
    localStorage.setItem('markdown-toolbar-config', JSON.stringify({ welcome: true, __v: 3 }));
    render(<App />);
    fireEvent.click(screen.getByRole('button', { name: '欢迎页' }));
    expect(root().getAttribute('data-overlay-open')).toBe('true');
    key({ key: 'K', ctrlKey: true, shiftKey: true });
    expect(paletteOpen()).toBe(true);
    key({ key: 'Escape' });
    expect(paletteOpen()).toBe(false);
  });

  // The two switcher buttons whose dialogs are still to come must not leave
  // an overlay flag set: the editing keys would stay off for the session.
  it.each([
    ['AI', 'AI 连接', 'escape'],
    ['一句话生成', '一句话生成', 'escape'],
    ['AI', 'AI 连接', 'button'],
  ])('after "%s" and closing its dialog by %s, Ctrl+Z undoes again', async (button, title, how) => {
    localStorage.setItem('velmora-app-mode', 'writing');
    render(<App />);
    typeWholeText('typed');
    fireEvent.click(screen.getByRole('button', { name: button }));
    await viewsLoaded();
    expect(screen.getByRole('dialog', { name: title })).toBeTruthy();
    expect(root().getAttribute('data-overlay-open')).toBe('true');
    if (how === 'escape') key({ key: 'Escape' });
    else fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('dialog', { name: title })).toBeNull();
    expect(root().getAttribute('data-overlay-open')).toBe('false');
    key({ key: 'z', ctrlKey: true });
    expect(editorText()).toBe(welcomeDocument);
  });

  it('the mode keys switch the modes and store the choice', () => {
    render(<App />);
    key({ key: '3', ctrlKey: true });
    expect(mode()).toBe('publish');
    expect(localStorage.getItem('velmora-app-mode')).toBe('publish');
    key({ key: '2', ctrlKey: true, altKey: true });
    expect(mode()).toBe('publish');
    key({ key: '1', ctrlKey: true });
    expect(mode()).toBe('assistant');
  });
});

describe('App splitters', () => {
  function drag(title: string, dxs: number[]) {
    const handle = screen.getByTitle(title);
    let x = 500;
    fireEvent.mouseDown(handle, { clientX: x });
    for (const dx of dxs) {
      x += dx;
      fireEvent.mouseMove(window, { clientX: x, buttons: 1 });
    }
    fireEvent.mouseUp(window, { clientX: x });
  }

  // Each report is relative to the last one, so a boundary stopped at a
  // limit moves again as soon as the pointer comes back.
  it.each([
    [[60], 60],
    [[30, 30], 60],
    [[-360], 20],
    [[400, -100], 63.333],
  ])('dragging the editor/preview splitter by %j gives an editor share of %s %', (dxs, percent) => {
    localStorage.setItem('velmora-app-mode', 'writing');
    render(<App />);
    drag('拖动调整编辑/预览比例', dxs);
    const basis = screen.getByTestId('editor-section').style.flexBasis;
    expect(basis.endsWith('%')).toBe(true);
    expect(parseFloat(basis)).toBeCloseTo(percent, 2);
  });

  it('the sidebar splitter keeps the width within 160..480', () => {
    localStorage.setItem('velmora-app-mode', 'writing');
    render(<App />);
    const sidebar = screen.getByTestId('writing-sidebar');
    drag('拖动调整侧栏宽度', [500]);
    expect(sidebar.style.width).toBe('480px');
    drag('拖动调整侧栏宽度', [-1000, 40]);
    expect(sidebar.style.width).toBe('200px');
  });
});

describe('App and the AI connection', () => {
  it('the "AI" button is drawn highlighted while its dialog is open', async () => {
    render(<App />);
    const button = screen.getByTitle('AI 连接：配置你自己的 OpenAI 兼容端点');
    expect(button.getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(button);
    await viewsLoaded();
    expect(screen.getByRole('dialog', { name: 'AI 连接' })).toBeTruthy();
    expect(button.getAttribute('aria-pressed')).toBe('true');
    key({ key: 'Escape' });
    expect(button.getAttribute('aria-pressed')).toBe('false');
  });

  it('the task strip draws nothing while there are no tasks', () => {
    const { container } = render(<App />);
    expect(container.querySelector('[data-ai-task-bar]')).toBeNull();
  });
});
