// Printing from an off-screen frame: the system print dialog offers saving
// as PDF. The framed page may open the dialog and is of the application's
// origin (so it can be focused and told to print), but runs no script.
import { escapeHtml } from '../../convert';
import { loadedOrLater } from './frameLoad';

export const printSandbox = 'allow-modals allow-same-origin';

const printStyle =
  'body{margin:0;padding:24px;background:#fff;color:#3f3f3f;font-size:16px;line-height:1.75;word-break:break-word;}' +
  'img{max-width:100%;height:auto;}pre{white-space:pre-wrap;}@media print{body{padding:0;}}';

/** The body goes in as it stands: it is the user's own converted document. */
export function printPage(title: string, body: string): string {
  return [
    '<!doctype html>',
    '<html lang="zh-CN">',
    '<head>',
    '<meta charset="utf-8">',
    `<title>${escapeHtml(title)}</title>`,
    `<style>${printStyle}</style>`,
    '</head>',
    '<body>',
    body,
    '</body>',
    '</html>',
  ].join('\n');
}

export const printLoadWaitMs = 2000;
export const printFrameLingerMs = 1000;


/** Completes once the print dialog has been asked for; the frame goes a second later whatever happened. */
export async function printHtml(page: string): Promise<void> {
  const frame = document.createElement('iframe');
  frame.setAttribute('sandbox', printSandbox);
  frame.setAttribute('aria-hidden', 'true');
  frame.setAttribute('style', 'position:fixed;left:-10000px;top:0;width:1px;height:1px;border:0;');
  frame.dataset.velmoraPrint = '';
  document.body.appendChild(frame);
  try {
    const loaded = loadedOrLater(frame, printLoadWaitMs);
    frame.srcdoc = page;
    await loaded;
    const view = frame.contentWindow;
    if (!view) throw new Error('打印框架没有窗口');
    view.focus();
    view.print();
  } finally {
    setTimeout(() => frame.remove(), printFrameLingerMs);
  }
}
