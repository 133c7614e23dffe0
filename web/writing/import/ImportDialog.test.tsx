// @vitest-environment jsdom
import { act, cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { createServer, type ServerResponse, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { highlightThemeCss } from '../../convert/highlightThemes';
import { fallbackLabel } from './articleExtract';
import { fetchFailedMessage, notHttpUrlMessage } from './articleFetch';
import { conversionFailedNotice, emptyClipboardNotice, ImportDialog, markdownCharCount, noBodyNotice, typingPauseMs } from './ImportDialog';

// The converter as it is, unless a test makes it fail the way the engine does on a page too large for it.
const converter = vi.hoisted(() => ({ failure: null as Error | null }));
vi.mock('./htmlToMarkdown', async (importOriginal) => {
  const real = await importOriginal<typeof import('./htmlToMarkdown')>();
  return {
    ...real,
    htmlToMarkdown: (...args: Parameters<typeof real.htmlToMarkdown>) => {
      if (converter.failure) throw converter.failure;
      return real.htmlToMarkdown(...args);
    },
  };
});

const article = '<html><body><nav>首页</nav><article><h2>小标题</h2><p>这是一段足够长的正文，用来越过三十个可见字符的门槛，确实够长了。</p></article></body></html>';

let server: Server;
let base: string;
const requests: string[] = [];
/** Responses the server holds back until the test lets them go. */
const held: ServerResponse[] = [];

beforeAll(async () => {
  server = createServer((req, res) => {
    requests.push(req.url ?? '');
    if (req.url === '/hold') {
      held.push(res);
      return;
    }
    if (req.url === '/missing') {
      res.writeHead(404, { 'Content-Type': 'text/html' });
      res.end('<p>not here</p>');
      return;
    }
    res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' });
    res.end(article);
  });
  await new Promise<void>((resolve) => server.listen(0, '127.0.0.1', resolve));
  base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
});

afterAll(async () => {
  server.closeAllConnections();
  await new Promise<void>((resolve) => server.close(() => resolve()));
});

let clipboardText = '';
let clipboardHtml = '';
beforeEach(() => {
  requests.length = 0;
  clipboardText = '';
  clipboardHtml = '';
  const items = () =>
    clipboardHtml === ''
      ? []
      : [{ types: ['text/html', 'text/plain'], getType: async (type: string) => ({ text: async () => (type === 'text/html' ? clipboardHtml : clipboardText) }) }];
  Object.defineProperty(navigator, 'clipboard', {
    configurable: true,
    value: { readText: async () => clipboardText, read: async () => items(), writeText: async () => undefined },
  });
});

afterEach(cleanup);

function open(props: { onClose?: () => void; theme?: string } = {}) {
  const onInsert = vi.fn();
  const onClose = props.onClose ?? vi.fn();
  const view = render(<ImportDialog onClose={onClose} onInsert={onInsert} highlightTheme={props.theme ?? 'velmora-light'} />);
  return { view, onInsert, onClose };
}

const pasteArea = () => screen.getByLabelText('网页 HTML') as HTMLTextAreaElement;
const sourceLine = () => screen.queryByTestId('import-source');
const markdown = () => screen.queryByTestId('import-markdown')?.textContent ?? null;
const insertButton = () => screen.getByRole('button', { name: '插入到光标处' }) as HTMLButtonElement;
const fetchButton = () => screen.getByRole('button', { name: /抓取/ }) as HTMLButtonElement;

function paste(text: string) {
  fireEvent.click(screen.getByRole('button', { name: '粘贴 HTML' }));
  fireEvent.change(pasteArea(), { target: { value: text } });
}

describe('ImportDialog', () => {
  it('opens on the link tab with nothing converted and nothing to insert', () => {
    open();
    expect(screen.getByRole('button', { name: '粘贴链接' }).getAttribute('aria-pressed')).toBe('true');
    expect(fetchButton().disabled).toBe(true);
    expect(insertButton().disabled).toBe(true);
    expect(sourceLine()).toBeNull();
  });

  it.each([
    ['plain text ends in the whole-page fallback: amber line with the check note', '随手一句话', fallbackLabel, true],
    ['a bold four-letter word counts its marks: 8', '<b>word</b>', fallbackLabel, true],
    ['an article element: the muted line', article, '<article> 元素', false],
  ])('%s', (_name, text, label, fallback) => {
    open();
    paste(text);
    const line = sourceLine()!;
    expect(line.textContent).toContain(`正文取自：${label}`);
    expect(line.className.includes('text-amber-700')).toBe(fallback);
    expect(line.textContent!.endsWith('\u3000（兜底抓取，请核对一下是不是正文）')).toBe(fallback);
    const md = markdown()!;
    expect(line.textContent).toContain(`\u3000·\u3000约 ${markdownCharCount(md)} 字`);
    if (text === '<b>word</b>') expect(md.trim()).toBe('**word**');
    expect(insertButton().disabled).toBe(false);
  });

  it('previews the article’s code in the writer’s theme', () => {
    open({ theme: 'one-dark' });
    paste('<article><h1>标题</h1><pre><code class="language-js">const a = 1;</code></pre><p>一段足够长的正文，让它被认作正文。</p></article>');
    const frame = screen.getByTestId('preview-frame') as HTMLIFrameElement;
    expect(frame.getAttribute('srcdoc') ?? '').toContain(highlightThemeCss('one-dark'));
  });

  it('counts characters that are not white space, an astral one as one', () => {
    expect(markdownCharCount('**word**')).toBe(8);
    expect(markdownCharCount(' a\u3000b\n\t😀 ')).toBe(3);
  });

  it('keeps the Markdown and its preview across a tab switch, and the pasted text too', () => {
    open();
    paste(article);
    const md = markdown();
    expect(md).toContain('## 小标题');
    fireEvent.click(screen.getByRole('button', { name: '粘贴链接' }));
    expect(markdown()).toBe(md);
    expect(screen.getByTestId('preview-frame')).toBeTruthy();
    fireEvent.click(screen.getByRole('button', { name: '粘贴 HTML' }));
    expect(pasteArea().value).toBe(article);
  });

  it('emptying the text area says no body was found and leaves nothing to insert', () => {
    open();
    paste(article);
    fireEvent.change(pasteArea(), { target: { value: '' } });
    expect(screen.getByRole('status').textContent).toBe(noBodyNotice);
    expect(markdown()).toBeNull();
    expect(insertButton().disabled).toBe(true);
  });

  it('reads the clipboard: blank says "剪贴板是空的" and changes nothing else; text goes to the HTML tab and converts', async () => {
    open();
    paste('<b>word</b>');
    fireEvent.click(screen.getByRole('button', { name: '粘贴链接' }));
    clipboardText = '  \n ';
    fireEvent.click(screen.getByRole('button', { name: '从剪贴板读' }));
    await screen.findByText(emptyClipboardNotice);
    expect(markdown()?.trim()).toBe('**word**');
    expect(screen.getByRole('button', { name: '粘贴链接' }).getAttribute('aria-pressed')).toBe('true');

    clipboardText = article;
    fireEvent.click(screen.getByRole('button', { name: '从剪贴板读' }));
    await waitFor(() => expect(markdown()).toContain('## 小标题'));
    expect(pasteArea().value).toBe(article);
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('fetches a page from a link, and a failure clears the conversion with the notice', async () => {
    open();
    const field = screen.getByLabelText('文章链接');
    fireEvent.change(field, { target: { value: `  ${base}/page  ` } });
    fireEvent.click(fetchButton());
    await waitFor(() => expect(markdown()).toContain('## 小标题'));
    expect(sourceLine()!.textContent).toContain('正文取自：<article> 元素');
    expect(fetchButton().textContent).toBe('抓取');

    fireEvent.change(field, { target: { value: `${base}/missing` } });
    fireEvent.click(fetchButton());
    await screen.findByText(fetchFailedMessage);
    expect(markdown()).toBeNull();
    expect(insertButton().disabled).toBe(true);
  });

  it('an address without a scheme is refused at once, with no request', async () => {
    open();
    fireEvent.change(screen.getByLabelText('文章链接'), { target: { value: '127.0.0.1/page' } });
    fireEvent.keyDown(screen.getByLabelText('文章链接'), { key: 'Enter' });
    await screen.findByText(notHttpUrlMessage);
    expect(requests).toEqual([]);
  });

  it('is busy while a fetch runs, and a result that arrives after closing is dropped', async () => {
    const first = open();
    fireEvent.change(screen.getByLabelText('文章链接'), { target: { value: `${base}/hold` } });
    fireEvent.click(fetchButton());
    expect(fetchButton().textContent).toBe('正在抓取…');
    expect(fetchButton().disabled).toBe(true);
    await waitFor(() => expect(held.length).toBe(1));
    first.view.unmount();

    // The next opening starts empty and stays so when the old fetch ends.
    open();
    const response = held.shift()!;
    response.writeHead(200, { 'Content-Type': 'text/html' });
    response.end(article);
    await act(() => new Promise((resolve) => setTimeout(resolve, 300)));
    expect(markdown()).toBeNull();
    expect(fetchButton().textContent).toBe('抓取');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('hands the Markdown and its source label to the shell; closes by its button, Escape and the backdrop only', () => {
    const { onInsert, onClose } = open();
    paste(article);
    fireEvent.click(insertButton());
    expect(onInsert).toHaveBeenCalledWith(markdown(), '<article> 元素');

    fireEvent.mouseDown(screen.getByRole('dialog'));
    expect(onClose).not.toHaveBeenCalled();
    fireEvent.mouseDown(screen.getByTestId('import-dialog-backdrop'));
    fireEvent.keyDown(window, { key: 'Escape' });
    fireEvent.click(screen.getByRole('button', { name: '关闭' }));
    expect(onClose).toHaveBeenCalledTimes(3);
  });

  it("reads the clipboard's HTML flavour when it has one, so headings, lists and tables survive", async () => {
    open();
    clipboardText = '小标题 这是一段足够长的正文';
    clipboardHtml = '<h2>剪贴板标题</h2><ul><li>一</li><li>二</li></ul><table><tr><th>A</th></tr><tr><td>1</td></tr></table>';
    fireEvent.click(screen.getByRole('button', { name: '从剪贴板读' }));
    await waitFor(() => expect(markdown()).toContain('## 剪贴板标题'));
    expect(markdown()).toContain('- 一\n- 二');
    expect(markdown()).toContain('| A |');
    expect(pasteArea().value).toBe(clipboardHtml);
  });

  it('a paste of a copy that carries HTML puts the HTML into the field and converts it at once', () => {
    open();
    fireEvent.click(screen.getByRole('button', { name: '粘贴 HTML' }));
    const html = '<h3>粘贴来的</h3><p>正文 <b>粗</b></p>';
    const data = { getData: (type: string) => (type === 'text/html' ? html : '粘贴来的 正文 粗') };
    fireEvent.paste(pasteArea(), { clipboardData: data });
    expect(pasteArea().value).toBe(html);
    expect(markdown()).toContain('### 粘贴来的');
    expect(markdown()).toContain('**粗**');
  });

  it('a conversion that fails is a notice the writer sees; the dialog stays and the next paste converts', () => {
    open();
    converter.failure = new RangeError('Invalid string length');
    try {
      paste(article);
    } finally {
      converter.failure = null;
    }
    expect(screen.getByRole('status').textContent).toBe(conversionFailedNotice('Invalid string length'));
    expect(markdown()).toBeNull();
    expect(insertButton().disabled).toBe(true);
    // Another page pasted over it (not a key typed: that waits for the pause).
    fireEvent.change(pasteArea(), { target: { value: article.replace('小标题', '另一篇文章的标题，比原来的长出一大截，再长一截也不为过，总之长过一次敲键') } });
    expect(markdown()).toContain('## 另一篇文章的标题');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('typing in the HTML field converts once it rests, not at every key', () => {
    vi.useFakeTimers();
    try {
      open();
      fireEvent.click(screen.getByRole('button', { name: '粘贴 HTML' }));
      fireEvent.change(pasteArea(), { target: { value: '<h2>起头</h2>' } });
      expect(markdown()).toContain('## 起头');
      fireEvent.change(pasteArea(), { target: { value: '<h2>起头</h2>x' } });
      fireEvent.change(pasteArea(), { target: { value: '<h2>起头</h2>xy' } });
      expect(markdown()).not.toContain('xy');
      act(() => void vi.advanceTimersByTime(typingPauseMs));
      expect(markdown()).toContain('xy');
    } finally {
      vi.useRealTimers();
    }
  });
});

it('takes the focus from the editor behind it: typing goes into the link field', () => {
  const behind = document.createElement('textarea');
  document.body.append(behind);
  behind.focus();
  open();
  expect(document.activeElement).toBe(screen.getByLabelText('文章链接'));
  behind.remove();

});
