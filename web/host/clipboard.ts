// The clipboard: the host's clipboard service on the desktop, the browser's
// asynchronous clipboard elsewhere. Writes are plain text, or an HTML text
// offered both as "text/html" and as plain text (a rich-text editor pastes
// the article, a source editor its HTML source, as before); reads give the
// plain text or, for the importer, the HTML flavour beside it. A read that
// cannot be done is an empty text; a write that cannot be done rejects.
import { readHtml, readText, writeHtml, writeText } from '../../framework/js/clipboard';

export function desktopCopyText(text: string): Promise<void> {
  return writeText(text);
}

export function desktopCopyHtml(html: string): Promise<void> {
  return writeHtml(html, html);
}

export async function desktopReadClipboardText(): Promise<string> {
  try {
    const text = await readText();
    return typeof text === 'string' ? text : '';
  } catch {
    return '';
  }
}

export async function desktopReadClipboardHtml(): Promise<string> {
  try {
    const html = await readHtml();
    return typeof html === 'string' ? html : '';
  } catch {
    return '';
  }
}

async function browserClipboard(): Promise<Clipboard> {
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clip) throw new Error('浏览器不提供剪贴板');
  return clip;
}

export async function browserCopyText(text: string): Promise<void> {
  await (await browserClipboard()).writeText(text);
}

export async function browserCopyHtml(html: string): Promise<void> {
  const clip = await browserClipboard();
  if (typeof ClipboardItem === 'undefined' || typeof clip.write !== 'function') {
    // An engine without clipboard items still gets the source.
    await clip.writeText(html);
    return;
  }
  const flavour = (type: string) => new Blob([html], { type });
  await clip.write([new ClipboardItem({ 'text/html': flavour('text/html'), 'text/plain': flavour('text/plain') })]);
}

export async function browserReadClipboardText(): Promise<string> {
  try {
    const text = await (await browserClipboard()).readText();
    return typeof text === 'string' ? text : '';
  } catch {
    return '';
  }
}

export async function browserReadClipboardHtml(): Promise<string> {
  try {
    const clip = await browserClipboard();
    for (const item of await clip.read()) {
      if (item.types.includes('text/html')) return await (await item.getType('text/html')).text();
    }
    return '';
  } catch {
    return '';
  }
}
