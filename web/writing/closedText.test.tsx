// @vitest-environment jsdom
// A long text the writer has replaced or closed must not stay in memory
// because a part of the page that outlives it (a view's clean-up, a kept
// action, an outline row, the outline's last long text) still reaches it. A
// text cannot be watched for its collection, so the heap in use is read after
// a full collection: a text of tens of MB either is there or is not.
import { act, cleanup, render, screen, waitFor } from '@testing-library/react';
import { setFlagsFromString } from 'node:v8';
import { runInNewContext } from 'node:vm';
import { type ReactElement, useState } from 'react';
import { afterEach, beforeAll, describe, expect, it } from 'vitest';
import { WritingSidebar, type WritingSidebarProps } from '../shell/WritingSidebar';
import { CopyButton } from './CopyButton';
import { documentTitle } from './documentTitle';
import { allowLayoutlessEditor } from './editor.test-util';
import type { EditorSlot } from './editorHandle';
import { MarkdownTextArea } from './MarkdownTextArea';
import { extractOutline } from './outline/outline';
import { useOutline } from './outline/useOutline';
import { type Converter, useConvertedDocument } from './previewRender';

setFlagsFromString('--expose-gc');
const collect = runInNewContext('gc') as () => void;

beforeAll(allowLayoutlessEditor);
afterEach(cleanup);

async function heapMB() {
  for (let i = 0; i < 3; i++) {
    collect();
    await new Promise((done) => setTimeout(done, 0));
  }
  return process.memoryUsage().heapUsed / 1048576;
}

// About 32 MB in memory (two bytes a character): headings long enough that a
// slice of one is a view into the whole text, not a copy.
function longText(): string {
  const body = '正文'.repeat(2000);
  return Array.from({ length: 4000 }, (_, i) => `## 第 ${i + 1} 章的标题，长得足以切片\n\n${body}\n\n`).join('');
}
const textMB = 32;

const noop = () => {};
function sidebarProps(doc: string): WritingSidebarProps {
  return {
    doc,
    filePath: null,
    recent: [],
    setRecent: noop,
    favorites: [],
    setFavorites: noop,
    versions: [],
    setVersions: noop,
    snippets: [],
    setSnippets: noop,
    assets: [],
    setAssetPicker: noop,
    flow: { openRecentFile: async () => {}, restoreLocalVersion: noop },
    content: { applyAsset: async () => true, jumpToOffset: noop, insertSnippet: noop, saveSelectionAsSnippet: noop },
  };
}

function OutlineCount({ text }: { text: string }) {
  return <output data-testid="count">{useOutline(text).length}</output>;
}

function CopyOf({ text }: { text: string }) {
  const [copied, setCopied] = useState('');
  return (
    <div className="group relative" data-copied-length={copied.length}>
      <CopyButton title="复制" onCopy={() => setCopied(text.slice(0, 10))} />
    </div>
  );
}

// Answers at once with the text's length as its word count: what is kept is the text itself.
const quickConverter = (): Converter => ({
  convert: (job, done) => void setTimeout(() => done({ html: '', words: { total: job.doc.length, cjk: 0 }, canvasHtml: null }), 0),
  abandon: noop,
  dispose: noop,
});
const settings = { platformId: 'weixin', canvas: false };
function ConvertedLength({ text }: { text: string }) {
  return <output data-testid="converted">{useConvertedDocument(text, settings, quickConverter).words.total}</output>;
}

const outlineShown = () => waitFor(() => expect(Number(screen.getByTestId('count').textContent)).toBeGreaterThan(0), { timeout: 10_000 });
const editorSlot: EditorSlot = { current: null };

/**
 * Each case mounts a part with the long text as its first props (the text a
 * document is opened with), waits until the part has taken it in, then gives
 * it an empty text twice (so neither of the two renders the page keeps holds
 * the long one) and waits until the part shows that.
 */
const cases: [string, (text: string) => ReactElement, () => Promise<void>, () => Promise<void>][] = [
  [
    'the editor, its text replaced by the shell',
    (text) => <MarkdownTextArea value={text} onChange={noop} fontFamily="serif" fontSize={16} maxWidth={0} handleRef={editorSlot} />,
    async () => expect(editorSlot.current!.el!.view.state.doc.length).toBeGreaterThan(0),
    async () => expect(editorSlot.current!.el!.view.state.doc.length).toBe(0),
  ],
  ['a copy button whose action reads the text', (text) => <CopyOf text={text} />, async () => {}, async () => {}],
  [
    'the outline, once the text is short',
    (text) => <OutlineCount text={text} />,
    outlineShown,
    () => waitFor(() => expect(screen.getByTestId('count').textContent).toBe('0')),
  ],
  [
    'the sidebar, once the document is short',
    (text) => <WritingSidebar {...sidebarProps(text)} />,
    () => waitFor(() => expect(screen.getAllByTestId('outline-entry').length).toBeGreaterThan(0), { timeout: 10_000 }),
    () => waitFor(() => expect(screen.queryAllByTestId('outline-entry')).toHaveLength(0)),
  ],
];

describe('a long text let go', () => {
  it("is not kept by the outline's rows", async () => {
    const before = await heapMB();
    const rows = extractOutline(longText());
    const held = (await heapMB()) - before;
    expect(rows).toHaveLength(4000);
    expect(held).toBeLessThan(textMB / 2);
  });

  it("is not kept by the preview's title", async () => {
    const before = await heapMB();
    const title = documentTitle(`# ${'长标题'.repeat(10)}\n\n${longText()}`, '');
    // The engine keeps the text of its last search for the legacy RegExp.input: another search lets it go.
    /x/.exec('x');
    const held = (await heapMB()) - before;
    expect(title).toBe('长标题'.repeat(10));
    expect(held).toBeLessThan(textMB / 2);
  });

  // The page starts with a short document, as the app's does; the long one is opened and closed.
  it("is not kept by the conversions once the short text's result is in", async () => {
    const before = await heapMB();
    let show: (text: string) => void = noop;
    let redraw: (change: (n: number) => number) => void = noop;
    function Host() {
      const [text, setText] = useState('');
      const [, setRound] = useState(0);
      show = setText;
      redraw = setRound;
      return <ConvertedLength text={text} />;
    }
    render(<Host />);
    act(() => show(longText()));
    await waitFor(() => expect(Number(screen.getByTestId('converted').textContent)).toBeGreaterThan(0));
    expect(await heapMB()).toBeGreaterThan(before + textMB / 2);
    act(() => show(''));
    act(() => show(' '));
    act(() => show(''));
    await waitFor(() => expect(screen.getByTestId('converted').textContent).toBe('0'));
    // Once more with the same text: the renderer keeps the render before the last one.
    act(() => redraw((n) => n + 1));
    expect((await heapMB()) - before).toBeLessThan(textMB / 2);
  }, 60_000);

  it.each(cases)('is not kept by %s', async (_name, part, taken, cleared) => {
    const before = await heapMB();
    // Held by the test only until the part has it: the harness keeps what it is given to render.
    const opened = { text: longText() };
    let show: (text: string) => void = noop;
    function Host() {
      const [text, setText] = useState(() => opened.text);
      show = setText;
      return part(text);
    }
    render(<Host />);
    opened.text = '';
    await taken();
    expect(await heapMB()).toBeGreaterThan(before + textMB / 2);
    act(() => show(''));
    act(() => show(' '));
    act(() => show(''));
    await cleared();
    expect((await heapMB()) - before).toBeLessThan(textMB / 2);
  }, 60_000);
});
