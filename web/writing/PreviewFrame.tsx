// Shows a piece of HTML as a page of its own in an inline frame: the page
// takes none of the application's styles, and nothing in it runs.
import { useEffect, useRef, useState } from 'react';
import { escapeHtml } from '../convert/renderer';
import { highlightThemeCss } from '../convert/highlightThemes';
import { PreviewBody } from './previewBody';
import type { PreviewPlan } from './previewPlan';
import { sanitizedPreviewPieces } from './previewSanitize';

export interface PreviewFrameProps {
  /** The body HTML. */
  html: string;
  /** Where the page cuts the body HTML from `offset` on, worked out with it (PreviewBody.show). */
  planned?: { plan: PreviewPlan; offset: number } | null;
  /** The page title, as plain text. */
  title: string;
  /** A code-highlight theme id; an unknown id gives the first theme. */
  highlightTheme: string;
}

/**
 * The page's own rules: spacing, colours, fonts, images and the highlight
 * theme. No containment on the pieces: in this engine, with the 8,500 pieces
 * of a 1 MB article, laying each piece out on its own made every keystroke
 * in the editor beside it take seconds to paint, and letting the engine skip
 * the pieces out of sight made each added step dearer the longer the page.
 */
export function previewCss(highlightTheme: string): string {
  return (
    'body{margin:0;padding:24px;background:#fff;color:#1f2329;line-height:1.75;word-break:break-word;}' +
    'body,input,textarea,button,select{font-family:-apple-system,PingFang SC,Microsoft YaHei,sans-serif;}' +
    'img{max-width:100%;}' +
    highlightThemeCss(highlightTheme)
  );
}

/** The frame's whole document for the body HTML. */
export function previewDocument(html: string, title: string, highlightTheme: string): string {
  return (
    '<!doctype html><html lang=zh-CN><head><meta charset=utf-8>' +
    '<meta name=viewport content=width=device-width,initial-scale=1>' +
    `<title>${escapeHtml(title)}</title>` +
    `<style>${previewCss(highlightTheme)}</style></head><body>${html}</body></html>`
  );
}

// The sandbox grants one thing: the application's origin, so the page may
// load what the application's own policy lets it load (local images through
// the asset protocol, https, data) and the pane may fill it. Scripts, forms,
// pop-ups, top navigation and dialogs stay off.
//
// The page is made once; later HTML replaces only the top-level pieces that
// changed (sanitised piece by piece), and a new title or theme is written
// into its head, so a long article's preview follows each pause in typing
// without a full reload and keeps its scroll position.
export function PreviewFrame({ html, planned = null, title, highlightTheme }: PreviewFrameProps) {
  const frame = useRef<HTMLIFrameElement>(null);
  const [srcDoc] = useState(() => previewDocument('', title, highlightTheme));
  const body = useRef<PreviewBody | null>(null);
  const latest = useRef({ html, planned, title, highlightTheme });
  latest.current = { html, planned, title, highlightTheme };
  const show = () => {
    const { html, planned } = latest.current;
    body.current?.show(html, planned?.plan ?? null, planned?.offset ?? 0);
  };

  const writeHead = (doc: Document) => {
    doc.title = latest.current.title;
    const style = doc.head.querySelector('style');
    const css = previewCss(latest.current.highlightTheme);
    if (style && style.textContent !== css) style.textContent = css;
  };

  const onLoad = () => {
    const doc = frame.current?.contentDocument;
    if (!doc?.body) return;
    body.current?.dispose();
    body.current = new PreviewBody(doc.body, {
      prepare: sanitizedPreviewPieces,
      // For tests and benchmarks: the page does not show the latest HTML in full yet.
      onPending: (pending) => frame.current?.toggleAttribute('data-filling', pending),
    });
    writeHead(doc);
    show();
  };

  // The plan changes with the HTML (both come from one conversion).
  useEffect(show, [html]);

  useEffect(() => {
    const doc = frame.current?.contentDocument;
    if (doc?.head && body.current) writeHead(doc);
  }, [title, highlightTheme]);

  useEffect(() => () => body.current?.dispose(), []);

  return (
    <iframe
      ref={frame}
      title="预览"
      sandbox="allow-same-origin"
      srcDoc={srcDoc}
      onLoad={onLoad}
      className="block h-full w-full border-0 bg-white"
      data-testid="preview-frame"
    />
  );
}
