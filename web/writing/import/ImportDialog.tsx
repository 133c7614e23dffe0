// "从别处导入一篇": an article from a link, pasted HTML or the clipboard,
// picked out of its page, turned into Markdown and shown beside its preview;
// the shell inserts it at the cursor. The dialog never changes the document
// itself, and everything it holds goes when it closes. A link is read by the
// host where there is one; the clipboard and a paste give their HTML flavour
// when they hold one. A paste converts at once; typing in the HTML field
// converts once it rests, so a long page is not converted at every key.
import { useEffect, useMemo, useRef, useState, type ClipboardEvent, type KeyboardEvent } from 'react';
import { renderMarkdown } from '../../convert';
import { hostAdapter } from '../../host/hostAdapter';
import { useModalLayer } from '../../shell/modal';
import { PreviewFrame } from '../PreviewFrame';
import { extractArticle } from './articleExtract';
import { fetchArticleHtml } from './articleFetch';
import { htmlToMarkdown } from './htmlToMarkdown';

export interface ImportDialogProps {
  onClose: () => void;
  onInsert: (markdown: string, sourceLabel: string) => void;
  highlightTheme: string;
}

export const noBodyNotice = '这段 HTML 里没找到可用的正文（正文太短或结构不认识）';
export const emptyClipboardNotice = '剪贴板是空的';
export const linkPlaceholder = 'https://mp.weixin.qq.com/s/…';
export const conversionFailedNotice = (reason: string) => `这段 HTML 没能转换：${reason}`;
/** Typing in the HTML field converts once it has rested this long. */
export const typingPauseMs = 400;
/** A change of the HTML field larger than this many code units is no typing. */
const typedAtOnce = 16;
export const pastePlaceholder = '把网页正文（复制整页或选中正文都行）粘到这里';

export interface ImportedArticle {
  markdown: string;
  source: string;
  fallback: boolean;
}

const emptyArticle: ImportedArticle = { markdown: '', source: '', fallback: false };

/** The body of a page (or of any text) as Markdown, with where it was taken from; addresses in it resolve against `baseUrl`. */
export function convertArticle(page: string, baseUrl?: string): ImportedArticle {
  const extract = extractArticle(page);
  return { markdown: htmlToMarkdown(extract.html, { baseUrl }), source: extract.source, fallback: extract.fallback };
}

const hasText = (text: string) => /\S/.test(text);

/** Characters that are not white space, markup included, counted as characters (not UTF-16 units). */
export function markdownCharCount(markdown: string): number {
  let count = 0;
  for (const ch of markdown) if (!/\s/.test(ch)) count++;
  return count;
}

/** The source line's text. */
export function sourceLine(article: ImportedArticle): string {
  const line = `正文取自：${article.source}\u3000·\u3000约 ${markdownCharCount(article.markdown)} 字`;
  return article.fallback ? line + '\u3000（兜底抓取，请核对一下是不是正文）' : line;
}

type Tab = 'link' | 'html';

const tabButton = (active: boolean) =>
  `rounded-md px-3 py-1.5 text-xs ${active ? 'bg-accent text-accent-ink' : 'border border-border hover:bg-surface-muted'}`;
const accentButton = 'shrink-0 rounded-md bg-accent px-3 py-1.5 text-xs font-medium text-accent-ink hover:opacity-90 disabled:opacity-50';
const field = 'block w-full rounded-md border border-border bg-surface px-2.5 py-1.5 text-sm text-ink outline-none focus:border-accent';

export function ImportDialog({ onClose, onInsert, highlightTheme }: ImportDialogProps) {
  useModalLayer(true, onClose);
  const [tab, setTab] = useState<Tab>('link');
  const [address, setAddress] = useState('');
  const [pasted, setPasted] = useState('');
  const [busy, setBusy] = useState(false);
  const [notice, setNotice] = useState('');
  const [article, setArticle] = useState<ImportedArticle>(emptyArticle);
  // A fetch is never cancelled; what it brings after the dialog has gone is dropped.
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  // A conversion that fails (a page too large for the engine) is told, and
  // the dialog stays usable.
  const convert = (page: string, baseUrl?: string) => {
    let next: ImportedArticle;
    try {
      next = convertArticle(page, baseUrl);
    } catch (error) {
      setArticle(emptyArticle);
      setNotice(conversionFailedNotice(error instanceof Error ? error.message : String(error)));
      return;
    }
    setArticle(next);
    setNotice(hasText(next.markdown) ? '' : noBodyNotice);
  };
  const typingTimer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const cancelTyping = () => {
    if (typingTimer.current !== null) clearTimeout(typingTimer.current);
    typingTimer.current = null;
  };
  useEffect(() => cancelTyping, []);
  const pastedNow = useRef(false);
  const onPastedChange = (text: string) => {
    const before = pasted;
    setPasted(text);
    cancelTyping();
    // A paste (or any change that brings a whole page at once) converts at
    // once; a key or two of typing waits for the pause.
    if (pastedNow.current || Math.abs(text.length - before.length) > typedAtOnce || before === '' || text === '') {
      pastedNow.current = false;
      convert(text);
      return;
    }
    typingTimer.current = setTimeout(() => {
      typingTimer.current = null;
      if (mounted.current) convert(text);
    }, typingPauseMs);
  };
  // A paste of a browser's copy carries its HTML: that, not the plain text, goes into the field.
  const onPaste = (event: ClipboardEvent<HTMLTextAreaElement>) => {
    pastedNow.current = true;
    const html = event.clipboardData?.getData('text/html') ?? '';
    if (!hasText(html)) return;
    event.preventDefault();
    const field = event.currentTarget;
    const text = field.value.slice(0, field.selectionStart) + html + field.value.slice(field.selectionEnd);
    onPastedChange(text);
  };

  const fetchLink = async () => {
    setBusy(true);
    setNotice('');
    try {
      const result = await fetchArticleHtml(address, undefined, hostAdapter.readPage);
      if (!mounted.current) return;
      if (!result.ok) {
        setNotice(result.reason);
        setArticle(emptyArticle);
      } else {
        convert(result.html, result.url);
      }
    } catch {
      // An error instead of a result leaves the earlier conversion shown.
    } finally {
      if (mounted.current) setBusy(false);
    }
  };

  const readClipboard = async () => {
    // The HTML flavour keeps headings, lists, tables and code; the plain text when there is none.
    const html = await hostAdapter.readClipboardHtml();
    const text = hasText(html) ? html : await hostAdapter.readClipboardText();
    if (!mounted.current) return;
    if (!hasText(text)) {
      setNotice(emptyClipboardNotice);
      return;
    }
    cancelTyping();
    setTab('html');
    setPasted(text);
    convert(text);
  };

  const canFetch = !busy && hasText(address);
  const onAddressKey = (event: KeyboardEvent) => {
    if (event.nativeEvent.isComposing || event.keyCode === 229) return;
    if (event.key === 'Enter' && canFetch) {
      event.preventDefault();
      void fetchLink();
    }
  };

  const shown = hasText(article.markdown);
  const previewHtml = useMemo(() => (shown ? renderMarkdown(article.markdown) : ''), [shown, article.markdown]);

  return (
    <div
      className="fixed inset-0 z-50 flex items-center justify-center bg-black/40 p-4"
      data-testid="import-dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onClose();
      }}
    >
      <div
        role="dialog"
        aria-modal="true"
        aria-label="从别处导入一篇"
        className="flex max-h-[86vh] w-full max-w-[48rem] flex-col rounded-xl border border-border bg-surface p-5 text-ink shadow-2xl"
      >
        <div className="flex items-center justify-between">
          <h2 className="text-base font-semibold">从别处导入一篇</h2>
          <button type="button" className="rounded-md border border-border px-3 py-1 text-xs hover:bg-surface-muted" onClick={onClose}>
            关闭
          </button>
        </div>

        <div className="mt-4 flex items-center gap-2">
          <button type="button" aria-pressed={tab === 'link'} className={tabButton(tab === 'link')} onClick={() => setTab('link')}>
            粘贴链接
          </button>
          <button type="button" aria-pressed={tab === 'html'} className={tabButton(tab === 'html')} onClick={() => setTab('html')}>
            粘贴 HTML
          </button>
          <button type="button" className="ml-auto rounded-md border border-border px-3 py-1.5 text-xs hover:bg-surface-muted" onClick={() => void readClipboard()}>
            从剪贴板读
          </button>
        </div>

        <div className="mt-3">
          {tab === 'link' ? (
            <div className="flex gap-2">
              {/* The focus leaves the editor behind the dialog, so typing goes into the dialog. */}
              <input
                autoFocus
                aria-label="文章链接"
                className={field + ' min-w-0 flex-1'}
                placeholder={linkPlaceholder}
                spellCheck={false}
                value={address}
                onChange={(event) => setAddress(event.target.value)}
                onKeyDown={onAddressKey}
              />
              <button
                type="button"
                disabled={!canFetch}
                className={accentButton}
                onClick={() => void fetchLink()}
              >
                {busy ? '正在抓取…' : '抓取'}
              </button>
            </div>
          ) : (
            <textarea
              aria-label="网页 HTML"
              className={field + ' h-28 resize-none font-mono text-xs'}
              placeholder={pastePlaceholder}
              spellCheck={false}
              value={pasted}
              onPaste={onPaste}
              onChange={(event) => onPastedChange(event.target.value)}
            />
          )}
        </div>

        {notice !== '' && (
          <p role="status" className="mt-3 rounded-md border border-amber-300 bg-amber-50 px-3 py-2 text-xs text-amber-800">
            {notice}
          </p>
        )}

        {shown && (
          <>
            <p data-testid="import-source" className={`mt-3 text-xs ${article.fallback ? 'text-amber-700' : 'text-ink-muted'}`}>
              {sourceLine(article)}
            </p>
            <div className="mt-2 grid min-h-[12rem] flex-1 grid-cols-2 gap-3 overflow-hidden">
              <section className="flex min-h-0 flex-col">
                <h3 className="mb-1 text-xs text-ink-muted">转换后的 Markdown</h3>
                <pre data-testid="import-markdown" className="min-h-0 flex-1 overflow-auto whitespace-pre-wrap break-words rounded-md border border-border p-2 text-xs">
                  {article.markdown}
                </pre>
              </section>
              <section className="flex min-h-0 flex-col">
                <h3 className="mb-1 text-xs text-ink-muted">预览</h3>
                <div className="min-h-0 flex-1 overflow-hidden rounded-md border border-border">
                  <PreviewFrame html={previewHtml} title="导入预览" highlightTheme={highlightTheme} />
                </div>
              </section>
            </div>
          </>
        )}

        <div className="mt-4 flex items-center justify-between gap-3">
          <p className="text-xs text-ink-muted">导入的是内容，不含对方的账号、Cookie 或任何密钥。</p>
          <button
            type="button"
            disabled={!shown}
            className={accentButton}
            onClick={() => onInsert(article.markdown, article.source)}
          >
            插入到光标处
          </button>
        </div>
      </div>
    </div>
  );
}
