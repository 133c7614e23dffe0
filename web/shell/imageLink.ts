// The Markdown of an image put into the document: its name from the file,
// its text and path written as every picture is (`pictureMarkdown`).
import { pictureMarkdown } from '../blocks';

/** The last component of the path without a final extension of letters and digits; "配图" when nothing is left. */
export function imageName(path: string): string {
  const last = path.split(/[\\/]/).pop() ?? '';
  return last.replace(/\.[A-Za-z0-9]+$/, '') || '配图';
}

/** "![name](<path>)", or null when the path holds a line break. */
export function imageMarkdown(name: string, path: string): string | null {
  return pictureMarkdown(name, path);
}

export const imagePathBreakText = '图片路径里有换行，写不成图片链接，没有插入';
