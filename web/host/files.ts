// The host's document and file commands, and the helpers that prepare their
// arguments (raw bytes for binary writes, local paths for the asset protocol).
import { convertFileSrc, invoke } from '../../framework/js/core';
import { isDesktopShell } from './bridge';

export interface OpenedFile {
  /** The full path on the desktop; the picked file's name in a plain browser. */
  path: string;
  content: string;
}

/** Bytes in memory, or a blob the engine holds. */
export type Bytes = Uint8Array | ArrayLike<number> | Blob;

export const notReadableTextPrefix = '不是可读的 UTF-8 文本文件：';

// A read begun before anything asks for it: the start file's, while the
// first screen is drawn, so that its text is there when the document's
// open asks (on this machine the read of 200 KB took 100-250 ms, all of it
// before the file's first frame). The next read of that path takes it.
let ahead: { path: string; answer: Promise<unknown> } | null = null;

/** Begins reading the file's text now, for the next read of `path`. */
export function readAhead(path: string): void {
  if (!isDesktopShell) return;
  const answer = invoke<unknown>('read_text_file_cmd', { path });
  // Whoever takes it hears its failure.
  answer.catch(() => {});
  ahead = { path, answer };
}

/** Drops a read begun ahead that nothing took: a later read must see the file as it is then. */
export function forgetReadAhead(): void {
  ahead = null;
}

function readAnswer(path: string): Promise<unknown> {
  if (ahead !== null && ahead.path === path) {
    const { answer } = ahead;
    ahead = null;
    return answer;
  }
  return invoke<unknown>('read_text_file_cmd', { path });
}

export async function readTextFile(path: string): Promise<string> {
  const text = await readAnswer(path);
  if (typeof text !== 'string') throw new Error(notReadableTextPrefix + path);
  return text;
}

/**
 * Writes the text; resolves with the host's warning when the file was
 * written but a step after it (making the folder's entry durable) failed,
 * else with null.
 */
export async function writeTextFile(path: string, content: string): Promise<string | null> {
  const answer = await invoke<unknown>('write_text_file_cmd', { path, content });
  return typeof answer === 'string' && answer !== '' ? answer : null;
}

// The host answers nothing for a missing file and for one that is not UTF-8
// text alike, so the reason names both.
export const missingOrNotTextReason = '文件不存在，或者不是 UTF-8 文本';

/** The file's text; rejects with the reason it cannot be had. */
export async function readTextFileWithReason(path: string): Promise<string> {
  const text = await readAnswer(path);
  if (typeof text !== 'string') throw new Error(missingOrNotTextReason);
  return text;
}

export async function readTextFileOrNull(path: string): Promise<string | null> {
  if (!isDesktopShell) return null;
  try {
    const text = await readAnswer(path);
    return typeof text === 'string' ? text : null;
  } catch {
    return null;
  }
}

export async function homeDir(): Promise<string> {
  if (!isDesktopShell) return '';
  try {
    const dir = await invoke<unknown>('home_dir_cmd');
    return typeof dir === 'string' ? dir : '';
  } catch {
    return '';
  }
}

const base64Piece = 32768;

/** Standard base64 with padding. Bytes are turned into text in pieces so no call gets too many arguments. */
export function bytesToBase64(bytes: Uint8Array | ArrayLike<number>): string {
  const view = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes as ArrayLike<number>);
  let binary = '';
  for (let i = 0; i < view.length; i += base64Piece) {
    binary += String.fromCharCode.apply(null, view.subarray(i, i + base64Piece) as unknown as number[]);
  }
  return btoa(binary);
}

/** The bytes go as the request body, as they are: a long image is a hundred megabytes, which base64 inside JSON would make a third larger and parse twice. */
export async function writeBinaryFile(path: string, bytes: Bytes): Promise<void> {
  const body = bytes instanceof Blob || bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes);
  await invoke('write_binary_file_cmd', { path }, { body });
}

/** A canvas's pixels: 8-bit RGBA, not premultiplied, row by row (what `getImageData` gives). */
export interface RgbaPixels {
  width: number;
  height: number;
  rgba: Uint8ClampedArray<ArrayBuffer>;
}

/** A PNG file's bytes, or the pixels it is to be made of. */
export type PngImage = Bytes | RgbaPixels;

export function isRgbaPixels(image: PngImage): image is RgbaPixels {
  return typeof image === 'object' && image !== null && 'rgba' in image && image.rgba instanceof Uint8ClampedArray;
}

/** True when every pixel's alpha is 255. */
export function everyPixelOpaque(rgba: Uint8ClampedArray): boolean {
  for (let i = 3; i < rgba.length; i += 4) if (rgba[i] !== 255) return false;
  return true;
}

/** The rows [begin, end) of part `part` of `parts` (the host splits the same way). */
export function pngPartRows(height: number, part: number, parts: number): [number, number] {
  return [Math.floor((height * part) / parts), Math.floor((height * (part + 1)) / parts)];
}

const littleEndian = new Uint8Array(new Uint32Array([1]).buffer)[0] === 1;

/** The R, G, B of rows [begin, end), without the alpha. */
export function rgbRows(rgba: Uint8ClampedArray, width: number, begin: number, end: number): Uint8Array {
  const pixels = (end - begin) * width;
  const first = begin * width;
  const out = new Uint8Array(pixels * 3);
  // A long image is tens of millions of pixels: four at a time, as three words
  // out of four, takes a fraction of the time of one byte at a time.
  let done = 0;
  if (littleEndian && (rgba.byteOffset + first * 4) % 4 === 0) {
    done = pixels - (pixels % 4);
    const from = new Uint32Array(rgba.buffer, rgba.byteOffset + first * 4, done);
    const to = new Uint32Array(out.buffer, 0, (done / 4) * 3);
    for (let p = 0, o = 0; p < done; p += 4, o += 3) {
      const a = from[p]!, b = from[p + 1]!, c = from[p + 2]!, d = from[p + 3]!;
      to[o] = (a & 0xffffff) | (b << 24);
      to[o + 1] = ((b >>> 8) & 0xffff) | (c << 16);
      to[o + 2] = ((c >>> 16) & 0xff) | (d << 8);
    }
  }
  for (let i = (first + done) * 4, o = done * 3, stop = (first + pixels) * 4; i < stop; i += 4, o += 3) {
    out[o] = rgba[i]!;
    out[o + 1] = rgba[i + 1]!;
    out[o + 2] = rgba[i + 2]!;
  }
  return out;
}

// A long image is a hundred megabytes of pixels: they go in parts of about
// this size, all at once, so the host reads and compresses one part while
// the engine still sends the next.
const pngPartBytes = 16 << 20;
const mostPngParts = 16;

/** How many parts the pixels go in. */
export function pngParts(width: number, height: number, channels: number): number {
  return Math.max(1, Math.min(mostPngParts, height, Math.ceil((width * height * channels) / pngPartBytes)));
}

function transferId(): string {
  const c = globalThis.crypto;
  return typeof c?.randomUUID === 'function' ? c.randomUUID() : `${Date.now()}-${Math.random().toString(36).slice(2)}`;
}

/**
 * Pixels are encoded by the host, on several threads: the engine's own
 * encoder takes seconds per ten million pixels. An opaque picture goes as
 * R, G, B (a quarter fewer bytes to move); a large one in bands of rows,
 * each request answered once the whole file is written.
 */
export async function writePngFile(path: string, image: PngImage): Promise<void> {
  if (!isRgbaPixels(image)) return writeBinaryFile(path, image);
  const { width, height, rgba } = image;
  const channels = everyPixelOpaque(rgba) ? 3 : 4;
  const parts = pngParts(width, height, channels);
  const band = (part: number) => {
    const [begin, end] = pngPartRows(height, part, parts);
    return channels === 3 ? rgbRows(rgba, width, begin, end) : rgba.subarray(begin * width * 4, end * width * 4);
  };
  if (parts === 1) {
    await invoke('write_png_file_cmd', { path, width, height, channels }, { body: band(0) });
    return;
  }
  const transfer = transferId();
  const sent: Promise<unknown>[] = [];
  for (let part = 0; part < parts; part++) {
    const one = invoke('write_png_file_cmd', { path, width, height, channels, transfer, part, parts }, { body: band(part) });
    // Answered below, with the others; a part refused meanwhile is no stray rejection.
    one.catch(() => {});
    sent.push(one);
    // The request starts in a later task: the next band is made while this one is on its way.
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  await Promise.all(sent);
}

const imageTypes: Record<string, string> = {
  gif: 'image/gif',
  png: 'image/png',
  jpg: 'image/jpeg',
  jpeg: 'image/jpeg',
  webp: 'image/webp',
  bmp: 'image/bmp',
  avif: 'image/avif',
  svg: 'image/svg+xml',
  ico: 'image/x-icon',
};

export function mimeTypeForName(name: string): string {
  const m = /\.([A-Za-z0-9]+)$/.exec(name);
  const type = m ? imageTypes[m[1].toLowerCase()] : undefined;
  return type ?? 'application/octet-stream';
}

/** A local path or file address as the path the asset protocol should serve. */
export function localPathOf(pathOrUrl: string): string {
  if (!/^file:/i.test(pathOrUrl)) return pathOrUrl;
  let rest = pathOrUrl.replace(/^file:(\/\/(localhost(?=\/))?)?/i, '');
  try {
    rest = decodeURIComponent(rest);
  } catch {
    // A stray "%" is left as it stands.
  }
  // file:///C:/dir/a.png names a drive path.
  if (/^\/[A-Za-z]:[\\/]/.test(rest)) rest = rest.slice(1);
  return rest;
}

/**
 * The asset address of the empty path: the asset address of a path is this
 * followed by the path percent-encoded (so code off the page, the conversion
 * worker, can make one). Null without the host.
 */
export function assetAddressBase(): string | null {
  return isDesktopShell ? convertFileSrc('') : null;
}

// Sources the page can load by themselves: web addresses and inline pictures.
const loadableAddress = /^(https?|data):/i;

/** The asset-protocol address of a local path; a web or data address, or a path no address can be made of, as it is. */
export function assetUrlOf(path: string): string {
  if (loadableAddress.test(path)) return path;
  try {
    return convertFileSrc(localPathOf(path));
  } catch {
    return path;
  }
}
