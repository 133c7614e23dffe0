// What a plain browser can do in place of the host: downloads for writes,
// the file chooser for opens and image picks.
import { isRgbaPixels, type Bytes, type OpenedFile, type PngImage } from './files';

function lastPathPart(name: string): string {
  const cut = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  const last = name.slice(cut + 1);
  return last === '' ? name : last;
}

export function startDownload(fileName: string, data: BlobPart, type: string): void {
  const url = URL.createObjectURL(new Blob([data], { type }));
  try {
    const a = document.createElement('a');
    a.href = url;
    a.download = fileName;
    a.rel = 'noopener';
    a.style.display = 'none';
    document.body.appendChild(a);
    a.click();
    a.remove();
  } finally {
    URL.revokeObjectURL(url);
  }
}

/** A PNG as a blob: bytes as they are, pixels encoded by a canvas of the page. */
export async function pngBlobOf(image: PngImage): Promise<BlobPart> {
  if (!isRgbaPixels(image)) return asBlobPart(image);
  const canvas = document.createElement('canvas');
  canvas.width = image.width;
  canvas.height = image.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error('拿不到 2D 画布');
  context.putImageData(new ImageData(image.rgba, image.width, image.height), 0, 0);
  const blob = await new Promise<Blob | null>((resolve) => canvas.toBlob(resolve, 'image/png'));
  if (!blob) throw new Error('PNG 编码失败');
  return blob;
}

export function asBlobPart(data: string | Blob | ArrayBuffer | Bytes): BlobPart {
  if (typeof data === 'string' || data instanceof Blob || data instanceof ArrayBuffer) return data;
  return (data instanceof Uint8Array ? data : Uint8Array.from(data as ArrayLike<number>)) as BlobPart;
}

/** Starts a download of the data under the last part of the name. */
export function downloadBlob(name: string, data: string | Blob | ArrayBuffer | Bytes, type: string): void {
  startDownload(lastPathPart(name), asBlobPart(data), type);
}

export function downloadMarkdown(name: string, text: string): true {
  downloadBlob(name, text, 'text/markdown;charset=utf-8');
  return true;
}

// Opens the browser's file chooser. Browsers that tell of a dismissed chooser
// ("cancel") answer null; others never answer, as the chooser gives no sign.
export function chooseFile(accept: string): Promise<File | null> {
  return new Promise((resolve) => {
    const input = document.createElement('input');
    input.type = 'file';
    input.accept = accept;
    input.addEventListener('change', () => resolve(input.files?.[0] ?? null), { once: true });
    input.addEventListener('cancel', () => resolve(null), { once: true });
    input.click();
  });
}

function readBytes(file: Blob): Promise<ArrayBuffer> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result as ArrayBuffer);
    reader.onerror = () => reject(reader.error ?? new Error('读取文件失败'));
    reader.readAsArrayBuffer(file);
  });
}

export async function pickMarkdownFileInBrowser(): Promise<OpenedFile | null> {
  const file = await chooseFile('.md,.markdown,text/markdown');
  if (!file) return null;
  // Invalid bytes become U+FFFD rather than failing the open.
  const content = new TextDecoder('utf-8').decode(await readBytes(file));
  return { path: file.name, content };
}

export function readAsDataUrl(file: File): Promise<string | null> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' && reader.result !== '' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.onabort = () => resolve(null);
    reader.readAsDataURL(file);
  });
}
