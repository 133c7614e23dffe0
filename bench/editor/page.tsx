// One page, two subjects: the product's writing layout (the whole root
// component, the editor in it) and the library's bare view with line
// wrapping, on the same text. The runner mounts one at a time and reads the
// figures through window.__bench.
import '../../web/styles/index.css';
import { EditorView } from '@codemirror/view';
import { createRoot, type Root } from 'react-dom/client';
import { flushSync } from 'react-dom';
import { App } from '../../web/shell/App';
import { resetDraftSession } from '../../web/shell/drafts';
import { benchDocument } from './document.mjs';
import { useState } from 'react';
import { MarkdownTextArea } from '../../web/writing/MarkdownTextArea';
import type { EditorHandle } from '../../web/writing/editorHandle';
import { convertDocument } from '../../web/writing/previewConversion';
import { previewDocument } from '../../web/writing/PreviewFrame';
import { defaultPlatformId } from '../../web/convert/platforms';
import { highlightThemes, withHighlightCss } from '../../web/convert/highlightThemes';
import { fontLook } from '../../web/writing/editorSetup';
import { defaultEditorPrefs } from '../../web/writing/editorPrefs';

// The product's editor alone, with the text held in React state as the shell holds it.
function EditorOnly({ initial }: { initial: string }) {
  const [text, setText] = useState(initial);
  const [slot] = useState<{ current: EditorHandle | null }>(() => ({ current: null }));
  return (
    <div style={{ height: '100%' }}>
      <MarkdownTextArea value={text} onChange={setText} fontFamily="sans-serif" fontSize={15} maxWidth={0} handleRef={slot} />
    </div>
  );
}

// bare: the library's view with line wrapping and its default look;
// bareFont: the same with the font, size and line height the product's
// editor shows by default (the text laid out as the product lays it out).
type Subject = 'product' | 'bare' | 'bareFont' | 'editor';

const host = document.getElementById('root')!;
let root: Root | null = null;
let bare: EditorView | null = null;
let probe: MutationObserver | null = null;
let doc = '';
let mountedAt = 0;
let lastPhases = { render: 0, paint: 0 };

/** Resolves just after the next frame is painted. */
function afterPaint(): Promise<number> {
  return new Promise((resolve) =>
    requestAnimationFrame(() => {
      const channel = new MessageChannel();
      channel.port1.onmessage = () => resolve(performance.now());
      channel.port2.postMessage(null);
    }),
  );
}

function content(): HTMLElement {
  const el = host.querySelector<HTMLElement>('.cm-content');
  if (!el) throw new Error('no editor');
  return el;
}

// Key figures: keydown to the next paint, and keydown to the end of the
// script work the key caused (a message posted after the editor's own DOM
// observer, and so after any render the shell scheduled from it).
const latencies: number[] = [];
const handling: number[] = [];
let keyAt = 0;
let handled = false;

function watchKeys() {
  window.addEventListener(
    'keydown',
    (event) => {
      keyAt = event.timeStamp;
      handled = false;
      void afterPaint().then((t) => latencies.push(t - keyAt));
    },
    true,
  );
}

function watchHandling() {
  probe?.disconnect();
  probe = new MutationObserver(() => {
    if (handled) return;
    handled = true;
    const started = keyAt;
    const channel = new MessageChannel();
    channel.port1.onmessage = () => handling.push(performance.now() - started);
    channel.port2.postMessage(null);
  });
  probe.observe(content(), { childList: true, subtree: true, characterData: true });
}

function unmount() {
  probe?.disconnect();
  probe = null;
  if (root) {
    flushSync(() => root!.unmount());
    root = null;
  }
  bare?.destroy();
  bare = null;
  host.replaceChildren();
}

async function mount(subject: Subject): Promise<number> {
  unmount();
  performance.mark('bench-mount');
  const started = performance.now();
  mountedAt = started;
  if (subject === 'bare' || subject === 'bareFont') {
    const look = subject === 'bareFont' ? [fontLook(defaultEditorPrefs.fontFamily, defaultEditorPrefs.fontSize)] : [];
    bare = new EditorView({ doc, parent: host, extensions: [EditorView.lineWrapping, ...look] });
    bare.dom.style.height = '100%';
  } else {
    root = createRoot(host);
    const element = subject === 'editor' ? <EditorOnly initial={doc} /> : <App />;
    flushSync(() => root!.render(element));
  }
  const rendered = performance.now();
  const painted = await afterPaint();
  performance.mark('bench-painted');
  lastPhases = { render: rendered - started, paint: painted - rendered };
  return painted - started;
}

function focusEnd() {
  const view = EditorView.findFromDOM(host.querySelector('.cm-editor') as HTMLElement)!;
  view.focus();
  // A line in the middle of the document, at its end.
  const line = view.state.doc.lineAt(Math.floor(view.state.doc.length / 2));
  view.dispatch({ selection: { anchor: line.to }, scrollIntoView: true });
  watchHandling();
}

/**
 * Resolves once start-up work has settled: for the product, the preview shows
 * the converted document and has not changed for `quietMs` (at most
 * `limitMs`). Gives the time from the mount's start to the preview's last
 * change (its first full fill).
 */
async function settled(quietMs = 1500, limitMs = 240_000): Promise<number> {
  const started = performance.now();
  const frame = host.querySelector<HTMLIFrameElement>('iframe[title="预览"]');
  if (!frame) return 0;
  let last = performance.now();
  let observed: Document | null = null;
  const observer = new MutationObserver(() => (last = performance.now()));
  while (performance.now() - started < limitMs) {
    const body = frame.contentDocument?.body;
    if (body && observed !== frame.contentDocument) {
      observer.disconnect();
      observer.observe(body, { childList: true, subtree: true, characterData: true });
      observed = frame.contentDocument;
    }
    // The highlight rules' style element comes before any converted piece;
    // the frame is marked while pieces of the latest HTML are still to come.
    const filled = !!body?.querySelector(':scope > :not(style)') && !frame.hasAttribute('data-filling');
    if (filled && performance.now() - last > quietMs) break;
    await new Promise((r) => setTimeout(r, 100));
  }
  observer.disconnect();
  return last - mountedAt;
}

/**
 * The reference for the preview's first fill: the same conversion on the
 * page, its HTML given whole to a plain frame as its document, to the
 * frame's first paint after it loaded.
 */
async function bareFill(): Promise<number> {
  unmount();
  const started = performance.now();
  const theme = highlightThemes[0]!.id;
  const { html } = convertDocument({ doc, platformId: defaultPlatformId, canvas: false });
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', 'allow-same-origin');
  frame.style.cssText = 'display:block;width:50%;height:100%;border:0';
  const loaded = new Promise((resolve) => (frame.onload = resolve));
  frame.srcdoc = previewDocument(withHighlightCss(html, theme), '基准文稿', theme);
  host.append(frame);
  await loaded;
  const painted = await afterPaint();
  host.replaceChildren();
  return painted - started;
}

function take() {
  const out = { latencies: latencies.splice(0), handling: handling.splice(0) };
  return out;
}

function prepare(bytes: number, tri = 'split', sidebar = true) {
  doc = benchDocument(bytes);
  resetDraftSession();
  localStorage.clear();
  localStorage.setItem('velmora-app-mode', 'writing');
  localStorage.setItem('velmora-mode-layout', JSON.stringify({ tri, sidebar }));
  localStorage.setItem(
    'velmora-draft-unsaved',
    JSON.stringify({ path: null, name: '未命名.md', content: doc, savedAt: 1, dirty: true }),
  );
  return doc.length;
}

watchKeys();
Object.assign(window, { __bench: { prepare, mount, unmount, focusEnd, take, afterPaint, settled, bareFill, phases: () => lastPhases } });
