// The front end's one gateway to the host: files, dialogs, clipboard, window,
// host events and the secret store. In a plain browser every member falls back
// to what a browser can do (a download, a file chooser, the browser clipboard)
// or does nothing.
import { convertFileSrc, invoke } from '../../framework/js/core';
import { message, open, save, type DialogFilter } from '../../framework/js/dialog';
import { readText, writeText } from '../../framework/js/clipboard';
import { installLinkClickHandler, revealItemInDir } from '../../framework/js/opener';
import { join, tempDir } from '../../framework/js/path';
import { loadEventModule, loadWindowModule } from './hostModules';
import { productTitle } from './product';

export interface OpenedFile {
  /** The full path on the desktop; the picked file's name in a plain browser. */
  path: string;
  content: string;
}

export type Bytes = Uint8Array | ArrayLike<number>;

/** True exactly when the framework's page bridge is on the window; nothing is called. */
export function detectDesktopShell(): boolean {
  if (typeof window === 'undefined') return false;
  return '__VELMORA_IPC__' in window;
}

export const isDesktopShell: boolean = detectDesktopShell();

export const markdownFileFilter: DialogFilter[] = [{ name: 'Markdown', extensions: ['md', 'markdown'] }];
export const htmlFileFilter: DialogFilter[] = [{ name: 'HTML 网页', extensions: ['html'] }];
export const textFileFilter: DialogFilter[] = [{ name: '文本文件', extensions: ['txt'] }];
export const imageFileFilter: DialogFilter[] = [
  { name: '图片', extensions: ['png', 'jpg', 'jpeg', 'gif', 'webp', 'bmp', 'svg', 'avif', 'ico'] },
];
export const pngFileFilter: DialogFilter[] = [{ name: 'PNG 图片', extensions: ['png'] }];

export const notReadableTextPrefix = '不是可读的 UTF-8 文本文件：';

// --- document and file commands ---------------------------------------------

export async function readTextFile(path: string): Promise<string> {
  const text = await invoke<unknown>('read_text_file_cmd', { path });
  if (typeof text !== 'string') throw new Error(notReadableTextPrefix + path);
  return text;
}

export async function writeTextFile(path: string, content: string): Promise<void> {
  await invoke('write_text_file_cmd', { path, content });
}

export async function readTextFileOrNull(path: string): Promise<string | null> {
  if (!isDesktopShell) return null;
  try {
    const text = await invoke<unknown>('read_text_file_cmd', { path });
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
export function bytesToBase64(bytes: Bytes): string {
  const view = bytes instanceof Uint8Array ? bytes : Uint8Array.from(bytes as ArrayLike<number>);
  let binary = '';
  for (let i = 0; i < view.length; i += base64Piece) {
    binary += String.fromCharCode.apply(null, view.subarray(i, i + base64Piece) as unknown as number[]);
  }
  return btoa(binary);
}

export async function writeBinaryFile(path: string, bytes: Bytes): Promise<void> {
  await invoke('write_binary_file_cmd', { path, base64: bytesToBase64(bytes) });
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

// --- window, close flow and host events -------------------------------------

export function setUnsaved(flag: boolean): void {
  if (!isDesktopShell) return;
  invoke('set_unsaved_cmd', { unsaved: flag }).catch(() => {});
}

export function confirmClose(): void {
  if (!isDesktopShell) return;
  invoke('confirm_close_cmd').catch(() => {});
}

export function setWindowTitle(title: string): void {
  if (!isDesktopShell) return;
  loadWindowModule()
    .then(({ getCurrentWindow }) => getCurrentWindow().setTitle(title))
    .catch(() => {});
}

type Unsubscribe = () => void;

// A subscription that may complete after its owner has already let go of it:
// in that case it is ended the moment it arrives.
function liveSubscription() {
  let live = true;
  let off: Unsubscribe | null = null;
  return {
    get live() {
      return live;
    },
    attach(unlisten: Unsubscribe) {
      if (live) off = unlisten;
      else unlisten();
    },
    end() {
      live = false;
      const o = off;
      off = null;
      o?.();
    },
  };
}

export function onCloseRequested(handler: () => void): Unsubscribe {
  if (!isDesktopShell) return () => {};
  const sub = liveSubscription();
  loadEventModule()
    .then(({ listen }) =>
      listen('velmora://close-requested', () => {
        if (sub.live) handler();
      }),
    )
    .then((off) => sub.attach(off))
    .catch(() => {});
  return () => sub.end();
}

export function onOpenFileRequest(handler: (path: string) => void): Unsubscribe {
  if (!isDesktopShell) return () => {};
  const sub = liveSubscription();
  invoke<unknown>('take_pending_open')
    .then((path) => {
      if (sub.live && typeof path === 'string' && path !== '') handler(path);
    })
    .catch(() => {});
  // A failure to subscribe is left to the page's handler of unhandled rejections.
  void loadEventModule()
    .then(({ listen }) =>
      listen<unknown>('velmora://open-file', (e) => {
        if (sub.live && typeof e.payload === 'string' && e.payload !== '') handler(e.payload);
      }),
    )
    .then((off) => sub.attach(off));
  return () => sub.end();
}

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

// --- browser fallbacks --------------------------------------------------------

function lastPathPart(name: string): string {
  const cut = Math.max(name.lastIndexOf('/'), name.lastIndexOf('\\'));
  const last = name.slice(cut + 1);
  return last === '' ? name : last;
}

function startDownload(fileName: string, data: BlobPart, type: string): void {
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

function asBlobPart(data: string | Blob | ArrayBuffer | Bytes): BlobPart {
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
function chooseFile(accept: string): Promise<File | null> {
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

function readAsDataUrl(file: File): Promise<string | null> {
  return new Promise((resolve) => {
    const reader = new FileReader();
    reader.onload = () => resolve(typeof reader.result === 'string' && reader.result !== '' ? reader.result : null);
    reader.onerror = () => resolve(null);
    reader.onabort = () => resolve(null);
    reader.readAsDataURL(file);
  });
}

async function browserClipboard(): Promise<Clipboard> {
  const clip = typeof navigator !== 'undefined' ? navigator.clipboard : undefined;
  if (!clip) throw new Error('浏览器不提供剪贴板');
  return clip;
}

// --- the adapter ----------------------------------------------------------------

function chosenPath(answer: unknown): string | null {
  return typeof answer === 'string' && answer !== '' ? answer : null;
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

async function saveThroughDialog(
  defaultPath: string,
  filters: DialogFilter[],
  write: (path: string) => Promise<void>,
): Promise<string | null> {
  const path = chosenPath(await save({ defaultPath, filters }));
  if (!path) return null;
  await write(path);
  return path;
}

export interface HostAdapter {
  readonly isDesktop: boolean;
  resolveAsset(path: string): string;
  revealInFolder(path: string): Promise<boolean>;
  openFile(): Promise<OpenedFile | null>;
  saveFileAs(defaultPath: string, content: string): Promise<string | null>;
  readPath(path: string): Promise<string | null>;
  writeFile(path: string, content: string): Promise<void>;
  saveHtmlAs(defaultPath: string, html: string): Promise<string | null>;
  saveTextAs(defaultPath: string, text: string): Promise<string | null>;
  savePngAs(defaultPath: string, bytes: Bytes): Promise<string | null>;
  saveImageAs(defaultPath: string, bytes: Bytes): Promise<string | null>;
  saveImageToTemp(bytes: Bytes, fileName: string): Promise<string | null>;
  pickDirectory(): Promise<string | null>;
  copyText(text: string): Promise<void>;
  readClipboardText(): Promise<string>;
  pickImage(): Promise<string | null>;
}

const desktopAdapter: HostAdapter = {
  isDesktop: true,
  resolveAsset: (path) => {
    try {
      return convertFileSrc(localPathOf(path));
    } catch {
      return path;
    }
  },
  async revealInFolder(path) {
    if (path.trim() === '') return false;
    try {
      await revealItemInDir(path);
      return true;
    } catch {
      return false;
    }
  },
  async openFile() {
    const path = chosenPath(await open({ multiple: false, filters: markdownFileFilter }));
    if (!path) return null;
    return { path, content: await readTextFile(path) };
  },
  saveFileAs: (defaultPath, content) =>
    saveThroughDialog(defaultPath, markdownFileFilter, (p) => writeTextFile(p, content)),
  async readPath(path) {
    try {
      return await readTextFile(path);
    } catch {
      return null;
    }
  },
  writeFile: (path, content) => writeTextFile(path, content),
  saveHtmlAs: (defaultPath, html) => saveThroughDialog(defaultPath, htmlFileFilter, (p) => writeTextFile(p, html)),
  saveTextAs: (defaultPath, text) => saveThroughDialog(defaultPath, textFileFilter, (p) => writeTextFile(p, text)),
  savePngAs: (defaultPath, bytes) => saveThroughDialog(defaultPath, pngFileFilter, (p) => writeBinaryFile(p, bytes)),
  saveImageAs: (defaultPath, bytes) =>
    saveThroughDialog(defaultPath, imageFileFilter, (p) => writeBinaryFile(p, bytes)),
  async saveImageToTemp(bytes, fileName) {
    const dir = await tempDir();
    const path = await join(dir, fileName);
    await writeBinaryFile(path, bytes);
    return path;
  },
  async pickDirectory() {
    return chosenPath(await open({ directory: true, multiple: false }));
  },
  copyText: (text) => writeText(text),
  async readClipboardText() {
    try {
      const text = await readText();
      return typeof text === 'string' ? text : '';
    } catch {
      return '';
    }
  },
  async pickImage() {
    return chosenPath(await open({ multiple: false, filters: imageFileFilter }));
  },
};

const browserAdapter: HostAdapter = {
  isDesktop: false,
  resolveAsset: (path) => path,
  revealInFolder: async () => false,
  openFile: () => pickMarkdownFileInBrowser(),
  async saveFileAs(defaultPath, content) {
    downloadMarkdown(defaultPath, content);
    return defaultPath;
  },
  readPath: async () => null,
  async writeFile(path, content) {
    downloadMarkdown(path, content);
  },
  async saveHtmlAs(defaultPath, html) {
    downloadBlob(defaultPath, html, 'text/html;charset=utf-8');
    return defaultPath;
  },
  async saveTextAs(defaultPath, text) {
    downloadBlob(defaultPath, text, 'text/plain;charset=utf-8');
    return defaultPath;
  },
  async savePngAs(defaultPath, bytes) {
    startDownload(defaultPath, asBlobPart(bytes), 'image/png');
    return defaultPath;
  },
  async saveImageAs(defaultPath, bytes) {
    startDownload(defaultPath, asBlobPart(bytes), mimeTypeForName(defaultPath));
    return defaultPath;
  },
  saveImageToTemp: async () => null,
  pickDirectory: async () => null,
  async copyText(text) {
    await (await browserClipboard()).writeText(text);
  },
  async readClipboardText() {
    try {
      const text = await (await browserClipboard()).readText();
      return typeof text === 'string' ? text : '';
    } catch {
      return '';
    }
  },
  async pickImage() {
    const file = await chooseFile('image/*');
    return file ? readAsDataUrl(file) : null;
  },
};

export const hostAdapter: HostAdapter = isDesktopShell ? desktopAdapter : browserAdapter;

// --- secret store ----------------------------------------------------------------

// In a plain browser secrets live only as long as the page: nothing of them
// reaches any storage.
const browserSecrets = new Map<string, string>();

export async function readSecret(name: string): Promise<string | null> {
  if (!isDesktopShell) return browserSecrets.get(name) ?? null;
  try {
    const value = await invoke<unknown>('read_secret_cmd', { name });
    return typeof value === 'string' ? value : null;
  } catch {
    return null;
  }
}

export async function writeSecret(name: string, value: string): Promise<void> {
  if (!isDesktopShell) {
    browserSecrets.set(name, value);
    return;
  }
  await invoke('write_secret_cmd', { name, value });
}

export async function deleteSecret(name: string): Promise<void> {
  if (!isDesktopShell) {
    browserSecrets.delete(name);
    return;
  }
  await invoke('delete_secret_cmd', { name });
}

if (isDesktopShell) installLinkClickHandler();
