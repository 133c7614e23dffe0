// The picture an upscale works on is a file on this machine: the pipeline
// takes a path, and no argument may carry picture bytes (a data: picture of a
// few hundred KB is already past what the system lets one argument hold). A
// picture that is not a file (a data: picture, one at a web or blob address)
// is written to a temporary file first; one that cannot be had says so. A web
// picture is downloaded by the host where there is one: most picture hosts
// send no cross-origin headers, so the page itself may show the picture but
// not read it.
import { base64ToBytes } from '../publish/export/bytes';

export type UpscaleSource = { ok: true; path: string } | { ok: false; message: string };

export interface UpscaleSourceServices {
  /** Writes the bytes to a temporary file; its path, or null. */
  saveToTemp: (bytes: Uint8Array, fileName: string) => Promise<string | null>;
  /** A local path for a path or a file: address. */
  localPath: (source: string) => string;
  /** Downloads an http or https picture into a temporary file named `stem` and its extension (the host); its path. */
  fetchPicture?: ((url: string, stem: string) => Promise<string>) | null;
  fetch?: typeof fetch;
  now?: () => number;
}

/** A downloaded picture larger than this is not taken. */
export const maxSourceBytes = 64 * 1024 * 1024;

export const unreadablePicture = (reason: string) => `这张图不是本机文件，也取不下来（${reason}）。先把它存到本机，再用「更换图片」换上`;

const extensions: Record<string, string> = {
  'image/png': 'png',
  'image/jpeg': 'jpg',
  'image/webp': 'webp',
  'image/gif': 'gif',
  'image/bmp': 'bmp',
  'image/avif': 'avif',
  'image/svg+xml': 'svg',
};

function extensionFor(type: string): string {
  return extensions[type.trim().toLowerCase()] ?? 'img';
}

function decodeDataUrl(url: string): { bytes: Uint8Array; type: string } {
  const comma = url.indexOf(',');
  if (comma < 0) throw new Error('data 地址缺少分隔逗号');
  const head = url.slice('data:'.length, comma);
  const type = head.split(';')[0] || 'text/plain';
  const body = url.slice(comma + 1);
  if (/;base64$/i.test(head)) return { bytes: base64ToBytes(body.replace(/\s+/g, '')), type };
  return { bytes: new TextEncoder().encode(decodeURIComponent(body)), type };
}

async function download(address: string, get: typeof fetch): Promise<{ bytes: Uint8Array; type: string }> {
  const response = await get(address, { credentials: 'omit' });
  if (!response.ok) throw new Error(`HTTP ${response.status}`);
  const announced = Number(response.headers.get('content-length') ?? '');
  if (Number.isFinite(announced) && announced > maxSourceBytes) throw new Error('图太大');
  const reader = response.body?.getReader();
  if (!reader) return { bytes: new Uint8Array(await response.arrayBuffer()), type: response.headers.get('content-type') ?? '' };
  const parts: Uint8Array[] = [];
  let size = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    size += value.length;
    if (size > maxSourceBytes) {
      void reader.cancel().catch(() => {});
      throw new Error('图太大');
    }
    parts.push(value);
  }
  const bytes = new Uint8Array(size);
  let at = 0;
  for (const part of parts) {
    bytes.set(part, at);
    at += part.length;
  }
  return { bytes, type: response.headers.get('content-type')?.split(';')[0] ?? '' };
}

function failureText(failure: unknown): string {
  return failure instanceof Error && failure.message !== '' ? failure.message : String(failure);
}

/** The file an upscale of `source` reads. */
export async function upscaleSourceFile(source: string, services: UpscaleSourceServices): Promise<UpscaleSource> {
  const isData = /^data:/i.test(source);
  if (!isData && !/^(https?|blob):/i.test(source)) return { ok: true, path: services.localPath(source) };
  const stem = `velmora-upscale-source-${(services.now ?? Date.now)()}`;
  if (services.fetchPicture && /^https?:/i.test(source)) {
    try {
      return { ok: true, path: await services.fetchPicture(source, stem) };
    } catch (failure) {
      return { ok: false, message: unreadablePicture(failureText(failure)) };
    }
  }
  let picture: { bytes: Uint8Array; type: string };
  try {
    picture = isData ? decodeDataUrl(source) : await download(source, services.fetch ?? fetch);
  } catch (failure) {
    return { ok: false, message: unreadablePicture(failureText(failure)) };
  }
  const name = `${stem}.${extensionFor(picture.type)}`;
  let path: string | null = null;
  try {
    path = await services.saveToTemp(picture.bytes, name);
  } catch (failure) {
    return { ok: false, message: `这张图要先存成临时文件才能放大，没存成：${failureText(failure)}` };
  }
  return path ? { ok: true, path } : { ok: false, message: '这张图要先存成临时文件才能放大，没存成' };
}
