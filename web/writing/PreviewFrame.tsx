// Shows a piece of HTML as a page of its own in an inline frame: the page
// takes none of the application's styles, and nothing in it runs.
import { useMemo } from 'react';
import { escapeHtml } from '../convert/renderer';
import { highlightThemeCss } from '../convert/highlightThemes';
import { sanitizePreviewHtml } from './previewSanitize';

export interface PreviewFrameProps {
  /** The body HTML. */
  html: string;
  /** The page title, as plain text. */
  title: string;
  /** A code-highlight theme id; an unknown id gives the first theme. */
  highlightTheme: string;
}

/** The frame's whole document. */
export function previewDocument(html: string, title: string, highlightTheme: string): string {
  return (
    '<!doctype html><html lang=zh-CN><head><meta charset=utf-8>' +
    '<meta name=viewport content=width=device-width,initial-scale=1>' +
    `<title>${escapeHtml(title)}</title>` +
    '<style>' +
    'body{margin:0;padding:24px;background:#fff;color:#1f2329;line-height:1.75;word-break:break-word;}' +
    'body,input,textarea,button,select{font-family:-apple-system,PingFang SC,Microsoft YaHei,sans-serif;}' +
    'img{max-width:100%;}' +
    highlightThemeCss(highlightTheme) +
    `</style></head><body>${html}</body></html>`
  );
}

// The sandbox grants one thing: the application's origin, so the page may
// load what the application's own policy lets it load (local images through
// the asset protocol, https, data). Scripts, forms, pop-ups, top navigation
// and dialogs stay off.
export function PreviewFrame({ html, title, highlightTheme }: PreviewFrameProps) {
  const srcDoc = useMemo(() => previewDocument(sanitizePreviewHtml(html), title, highlightTheme), [html, title, highlightTheme]);
  return (
    <iframe
      title="预览"
      sandbox="allow-same-origin"
      srcDoc={srcDoc}
      className="block h-full w-full border-0 bg-white"
      data-testid="preview-frame"
    />
  );
}
