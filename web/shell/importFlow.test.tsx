// @vitest-environment jsdom
// The import as the root component wires it: the toolbar opens the dialog,
// the insert lands at the cursor as one undo step and closes the dialog;
// with no editor shown (the preview-only view, the publish mode) the article
// follows the document and the status says so.
import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { allowLayoutlessEditor, editorText } from '../writing/editor.test-util';
import { mountedEditor } from '../writing/mountedEditor';
import { App } from './App';
import { resetDraftSession } from './drafts';

const page = '<html><body><nav>导航</nav><article><h2>导入的标题</h2><p>这一段正文足够长，长得越过三十个可见字符的门槛，一定够了。</p></article></body></html>';

beforeEach(() => {
  allowLayoutlessEditor();
  localStorage.clear();
  resetDraftSession();
});
afterEach(cleanup);

function start(doc: string, layout: 'split' | 'preview' = 'split') {
  localStorage.setItem('velmora-app-mode', 'writing');
  localStorage.setItem('velmora-mode-layout', JSON.stringify({ tri: layout, sidebar: false }));
  localStorage.setItem('velmora-draft-unsaved', JSON.stringify({ path: null, name: '未命名.md', content: doc, savedAt: 1, dirty: true }));
  render(<App />);
}

async function importPasted(html: string) {
  fireEvent.click(screen.getByRole('button', { name: '导入网页' }));
  const dialog = await screen.findByRole('dialog', { name: '从别处导入一篇' }, { timeout: 20_000 });
  fireEvent.click(within(dialog).getByRole('button', { name: '粘贴 HTML' }));
  fireEvent.change(within(dialog).getByLabelText('网页 HTML'), { target: { value: html } });
  fireEvent.click(within(dialog).getByRole('button', { name: '插入到光标处' }));
}

const statusText = () => screen.getByTestId('status-message').textContent;
const importDialog = () => screen.queryByRole('dialog', { name: '从别处导入一篇' });

describe('the import in the root component', () => {
  it('inserts at the cursor with a blank line on each side, closes, and one undo takes it out', async () => {
    start('前文后文');
    act(() => mountedEditor()!.el!.setSelectionRange(2, 2));
    await importPasted(page);
    expect(editorText()).toBe('前文\n\n## 导入的标题\n\n这一段正文足够长，长得越过三十个可见字符的门槛，一定够了。\n\n后文');
    expect(importDialog()).toBeNull();
    expect(statusText()).toBe('已导入（取自 <article> 元素）');
    fireEvent.keyDown(window, { key: 'z', code: 'KeyZ', ctrlKey: true });
    expect(editorText()).toBe('前文后文');
  });

  it('with only the preview shown, appends the article to the document, closes and says so', async () => {
    start('原文', 'preview');
    await importPasted(page);
    expect(importDialog()).toBeNull();
    expect(statusText()).toBe('已导入到文档末尾（取自 <article> 元素）');
    fireEvent.click(within(screen.getByTestId('status-bar')).getByRole('button', { name: '分屏' }));
    expect(editorText()).toBe('原文\n\n## 导入的标题\n\n这一段正文足够长，长得越过三十个可见字符的门槛，一定够了。\n');
  });

  it("from the publish mode's starter card: the article becomes the document's text", async () => {
    localStorage.setItem('velmora-app-mode', 'publish');
    render(<App />);
    fireEvent.click(await screen.findByText('导入 Markdown', {}, { timeout: 20_000 }));
    const dialog = await screen.findByRole('dialog', { name: '从别处导入一篇' }, { timeout: 20_000 });
    fireEvent.click(within(dialog).getByRole('button', { name: '粘贴 HTML' }));
    fireEvent.change(within(dialog).getByLabelText('网页 HTML'), { target: { value: page } });
    fireEvent.click(within(dialog).getByRole('button', { name: '插入到光标处' }));
    expect(importDialog()).toBeNull();
    expect(statusText()).toBe('已导入到文档末尾（取自 <article> 元素）');
    expect(document.querySelector('[data-block-editor]')?.textContent).toContain('导入的标题');
  });
});
