// Small conversions the exports share.
import type { PngImage, RgbaPixels } from '../../host/files';

/** The bytes of a base64 data URL; invalid base64 fails with the platform's own decoding error. */
export function dataUrlToBytes(url: string): Uint8Array {
  if (!url.startsWith('data:')) throw new Error('不是 data URL');
  const comma = url.indexOf(',');
  if (comma < 0) throw new Error('data URL 缺少分隔逗号');
  if (!/;base64$/i.test(url.slice('data:'.length, comma))) throw new Error('只支持 base64 编码的 data URL');
  return base64ToBytes(url.slice(comma + 1));
}

/** What a rasteriser gave, as a PNG to save: pixels as they are, a data URL decoded. */
export function pngBytes(image: string | RgbaPixels): PngImage {
  return typeof image === 'string' ? dataUrlToBytes(image) : image;
}

type FromBase64 = (text: string) => Uint8Array<ArrayBuffer>;

/** Standard base64; invalid text fails with the platform's own decoding error. */
export function base64ToBytes(text: string): Uint8Array {
  // The engine's own decoder, where it has one, reads a megabyte picture in a fraction of the time of a loop.
  const native = (Uint8Array as unknown as { fromBase64?: FromBase64 }).fromBase64;
  if (typeof native === 'function') return native(text);
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

/** Every img tag, one without attributes and one in capitals included. */
export function countImgTags(html: string): number {
  return html.match(/<img\b[^>]*>/gi)?.length ?? 0;
}

/** The document name without one Markdown or HTML extension, as a PNG name. */
export function pngFileName(name: string): string {
  const bare = name.trim().replace(/\.(md|markdown|html?)$/i, '');
  return (bare === '' ? '未命名' : bare) + '.png';
}
