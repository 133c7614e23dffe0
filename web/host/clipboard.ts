// Plain-text clipboard: the host's clipboard service on the desktop, the
// browser's asynchronous clipboard elsewhere. A read that cannot be done is
// an empty text; a write that cannot be done rejects.
import { readText, writeText } from '../../framework/js/clipboard';

export function desktopCopyText(text: string): Promise<void> {
  return writeText(text);
}

export async function desktopReadClipboardText(): Promise<string> {
  try {
    const text = await readText();
    return typeof text === 'string' ? text : '';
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

export async function browserReadClipboardText(): Promise<string> {
  try {
    const text = await (await browserClipboard()).readText();
    return typeof text === 'string' ? text : '';
  } catch {
    return '';
  }
}
