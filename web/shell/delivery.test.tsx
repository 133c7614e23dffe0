// @vitest-environment jsdom
// The publish rail as the root component wires it: the bars in their places,
// picking a platform storing it and copying in its format, the link export
// opening the panel with the page, the link dialog writing into the text.
import { act, cleanup, fireEvent, render, screen, waitFor, within } from '@testing-library/react';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { allowLayoutlessEditor, editorText, editorView } from '../writing/editor.test-util';
import { App } from './App';
import { resetDraftSession } from './drafts';
import { viewsLoaded } from './testing/viewsLoaded';

const copied: string[] = [];

beforeEach(() => {
  localStorage.clear();
  resetDraftSession();
  copied.length = 0;
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { writeText: async (text: string) => void copied.push(text), readText: async () => 'https://s.test/a b' },
  });
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});
beforeAll(allowLayoutlessEditor);

/** The blobs the browser fallback offers as downloads. */
function captureDownloads(): Blob[] {
  const blobs: Blob[] = [];
  Object.defineProperty(URL, 'createObjectURL', { configurable: true, value: (blob: Blob) => (blobs.push(blob), 'blob:x') });
  Object.defineProperty(URL, 'revokeObjectURL', { configurable: true, value: () => {} });
  // The download's click would navigate.
  vi.spyOn(HTMLAnchorElement.prototype, 'click').mockImplementation(() => {});
  return blobs;
}

function blobText(blob: Blob): Promise<string> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.readAsText(blob);
  });
}

function start(mode: 'writing' | 'publish', doc = '# 标题\n\n正文 https://s.test\n') {
  localStorage.setItem('velmora-app-mode', mode);
  localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content: doc, savedAt: 1, dirty: true }));
  render(<App />);
}

describe('the publish rail in the root component', () => {
  it('puts the writing bar in the toolbar and copies in a picked platform’s format at once', async () => {
    start('writing');
    const toolbar = screen.getByRole('toolbar');
    const bar = within(toolbar).getByTestId('writing-publish-bar');
    fireEvent.click(within(bar).getByRole('button', { name: '微信公众号 ▾' }));
    await act(async () => fireEvent.click(within(bar).getByText('掘金')));
    expect(localStorage.getItem('velmora-platform-target')).toBe('juejin');
    expect(copied).toEqual(['# 标题\n\n正文 https://s.test\n']);
    expect(within(bar).getByRole('button', { name: '复制源码' })).toBeTruthy();
  });

  it('shows the publish bar only in publish mode, copying the block document as HTML', async () => {
    start('publish', '正文\n\n![本地](pics/a.png)\n');
    await viewsLoaded();
    const bar = screen.getByTestId('canvas-publish-bar');
    expect(within(bar).getByTestId('publish-images').textContent).toBe('1 图 · 1 本地');
    await act(async () => fireEvent.click(within(bar).getByRole('button', { name: '复制 HTML' })));
    expect(copied[0]).toContain('<img src="pics/a.png" alt="本地">');
    expect(copied[0]).not.toContain('style=');
    expect(screen.queryByTestId('writing-publish-bar')).toBeNull();
  });

  it('opens the link panel with the document’s title from the export menu', async () => {
    start('writing');
    fireEvent.click(screen.getByRole('button', { name: '发布产物' }));
    fireEvent.click(screen.getByText('分享链接'));
    expect(await screen.findByRole('dialog', { name: '生成链接' }, { timeout: 20_000 })).toBeTruthy();
    expect(screen.getByText('把《标题》变成一个链接')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(screen.queryByRole('dialog', { name: '生成链接' })).toBeNull();
  });

  it('writes the link dialog’s link over the selection, an address with a space in angle brackets', async () => {
    start('writing', 'see here now');
    act(() => editorView().dispatch({ selection: { anchor: 4, head: 8 } }));
    fireEvent.click(screen.getByRole('button', { name: '链接' }));
    const dialog = await screen.findByRole('dialog', { name: '插入链接' }, { timeout: 20_000 });
    expect((within(dialog).getByPlaceholderText('链接文字') as HTMLInputElement).value).toBe('here');
    await act(async () => fireEvent.click(within(dialog).getByRole('button', { name: '粘贴' })));
    fireEvent.click(within(dialog).getByRole('button', { name: '插入' }));
    expect(editorText()).toBe('see [here](<https://s.test/a b>) now');
    expect(screen.queryByRole('dialog', { name: '插入链接' })).toBeNull();
  });

  it('exports the page with code in the chosen theme, also right after an edit', async () => {
    localStorage.setItem('markdown-highlight-theme', 'one-dark');
    const pages = captureDownloads();
    start('writing', '# 代码\n\n```js\nconst a = 1;\n```\n');
    const exportPage = async () => {
      fireEvent.click(screen.getByRole('button', { name: '发布产物' }));
      await act(async () => fireEvent.click(screen.getByText('整篇 HTML')));
      await waitFor(async () => expect(pages.length).toBeGreaterThan(0));
      return blobText(pages.pop()!);
    };
    // The converted body, and a conversion of the text as it stands when the export comes inside the pause.
    for (const page of [await exportPage(), (act(() => editorView().dispatch({ changes: { from: 0, insert: 'x' } })), await exportPage())]) {
      expect(page).toMatch(/<pre[^>]*style="[^"]*#282c34/);
      expect(page).toContain('color: #c678dd');
      expect(page).not.toContain('#f6f7f9');
    }
  });

  it('opens the QR dialog from the toolbar', async () => {
    start('writing');
    fireEvent.click(screen.getByRole('button', { name: '二维码' }));
    expect(await screen.findByRole('dialog', { name: '插入二维码' }, { timeout: 20_000 })).toBeTruthy();
    expect(screen.getByTestId('app-root').getAttribute('data-overlay-open')).toBe('true');
  });
});
