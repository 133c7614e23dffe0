// The host's file and message dialogs: the filters the front end offers,
// the confirmation question, and save-through-dialog.
import { message, save, type DialogFilter } from '../../framework/js/dialog';
import { productTitle } from '../shell/product';
import { isDesktopShell } from './bridge';

export const markdownFileFilter: DialogFilter[] = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];
export const htmlFileFilter: DialogFilter[] = [{ name: 'HTML 网页', extensions: ['html'] }];
export const textFileFilter: DialogFilter[] = [{ name: '文本文件', extensions: ['txt'] }];
export const imageFileFilter: DialogFilter[] = [
  { name: '图片', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg', 'avif', 'ico'] },
];
export const pngFileFilter: DialogFilter[] = [{ name: 'PNG 图片', extensions: ['png'] }];

export async function confirmDialog(text: string): Promise<boolean> {
  if (!isDesktopShell) {
    try {
      return window.confirm(text) === true;
    } catch {
      return false;
    }
  }
  try {
    const answer = await message(text, { title: productTitle, kind: 'warning', buttons: 'OkCancel' });
    return answer === 'Ok';
  } catch {
    return false;
  }
}

/** A dialog's answer as a path, or null when the user chose nothing. */
export function chosenPath(answer: unknown): string | null {
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

export async function saveThroughDialog(
  defaultPath: string,
  filters: DialogFilter[],
  write: (path: string) => Promise<unknown>,
): Promise<string | null> {
  const path = chosenPath(await save({ defaultPath, filters }));
  if (!path) return null;
  await write(path);
  return path;
}
