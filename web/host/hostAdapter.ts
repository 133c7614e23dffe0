// The front end's one gateway to the host: files, dialogs, clipboard, window,
// host events and the secret store. In a plain browser every member falls back
// to what a browser can do (a download, a file chooser, the browser clipboard)
// or does nothing. The halves are built here from the concern files beside
// this one; callers import from here.
import { open } from '../../framework/js/dialog';
import { installLinkClickHandler, revealItemInDir } from '../../framework/js/opener';
import { appDataDir, join, tempDir } from '../../framework/js/path';
import { isDesktopShell } from './bridge';
import {
  asBlobPart,
  pngBlobOf,
  chooseFile,
  downloadBlob,
  downloadMarkdown,
  pickMarkdownFileInBrowser,
  readAsDataUrl,
  startDownload,
} from './browserFallbacks';
import {
  browserCopyHtml,
  browserCopyText,
  browserReadClipboardHtml,
  browserReadClipboardText,
  desktopCopyHtml,
  desktopCopyText,
  desktopReadClipboardHtml,
  desktopReadClipboardText,
} from './clipboard';
import { desktopFetchPicture, desktopReadPage, type HostPage } from './pageFetch';
import {
  chosenPath,
  htmlFileFilter,
  imageFileFilter,
  markdownFileFilter,
  pngFileFilter,
  saveThroughDialog,
  textFileFilter,
} from './dialogs';
import {
  assetUrlOf,
  mimeTypeForName,
  readTextFile,
  readTextFileWithReason,
  writeBinaryFile,
  writePngFile,
  writeTextFile,
  type Bytes,
  type OpenedFile,
  type PngImage,
} from './files';

export { detectDesktopShell, isDesktopShell } from './bridge';
export { downloadBlob, downloadMarkdown, pickMarkdownFileInBrowser } from './browserFallbacks';
export {
  confirmDialog,
  htmlFileFilter,
  imageFileFilter,
  markdownFileFilter,
  pngFileFilter,
  textFileFilter,
} from './dialogs';
export {
  confirmClose,
  knownStartFile,
  noteUnsavedEdit,
  onCloseCheck,
  onCloseRequested,
  onOpenFileRequest,
  setPrintName,
  startFileOpened,
  setUnsaved,
  setWindowTitle,
  takeStartFile,
  type OpenFileHandler,
} from './events';
export {
  assetAddressBase,
  bytesToBase64,
  homeDir,
  localPathOf,
  mimeTypeForName,
  missingOrNotTextReason,
  notReadableTextPrefix,
  readTextFile,
  readTextFileOrNull,
  isRgbaPixels,
  writeBinaryFile,
  writePngFile,
  writeTextFile,
  type Bytes,
  type OpenedFile,
  type PngImage,
  type RgbaPixels,
} from './files';
export { deleteSecret, readSecret, writeSecret } from './secrets';
export { browserHasNoPipelineReason, invokePipeline, listenPipelineEvent, type PipelineCommand } from './pipeline';

export interface HostAdapter {
  readonly isDesktop: boolean;
  resolveAsset(path: string): string;
  revealInFolder(path: string): Promise<boolean>;
  openFile(): Promise<OpenedFile | null>;
  /** `onWarning` hears what the host could not make certain after the file was written (see `writeFile`). */
  saveFileAs(defaultPath: string, content: string, onWarning?: (warning: string) => void): Promise<string | null>;
  /** The text under a path; null when it cannot be read, for whatever reason. */
  readPath(path: string): Promise<string | null>;
  /** The text under a path; rejects with the reason it cannot be read. */
  readFile(path: string): Promise<string>;
  /** Resolves with a warning when the file was written but not every step after it succeeded. */
  writeFile(path: string, content: string): Promise<string | null | void>;
  saveHtmlAs(defaultPath: string, html: string): Promise<string | null>;
  saveTextAs(defaultPath: string, text: string): Promise<string | null>;
  savePngAs(defaultPath: string, image: PngImage): Promise<string | null>;
  saveImageAs(defaultPath: string, bytes: Bytes): Promise<string | null>;
  saveImageToTemp(bytes: Bytes, fileName: string): Promise<string | null>;
  /**
   * A picture the document will show from now on, written where it lasts:
   * in the folder given (the document's), else in the program's data folder
   * (the temporary folder is emptied at a restart). Its full path; null
   * without a desktop host.
   */
  saveLastingImage(bytes: Bytes, fileName: string, folder: string | null): Promise<string | null>;
  pickDirectory(): Promise<string | null>;
  copyText(text: string): Promise<void>;
  /** The HTML as the clipboard's "text/html" flavour and, unchanged, as its plain text. */
  copyHtml(html: string): Promise<void>;
  readClipboardText(): Promise<string>;
  /** The clipboard's HTML flavour; empty when it offers none or cannot be read. */
  readClipboardHtml(): Promise<string>;
  /** Reads a web page through the host; null where the page must read it itself (a browser). Rejects with the reason for the writer. */
  readPage: ((url: string) => Promise<HostPage>) | null;
  /** Downloads a picture from the web into a temporary file through the host (its path); null where there is no host. Rejects with the reason for the writer. */
  fetchPicture: ((url: string, stem: string) => Promise<string>) | null;
  pickImage(): Promise<string | null>;
}

export type { HostPage } from './pageFetch';

const desktopAdapter: HostAdapter = {
  isDesktop: true,
  resolveAsset: assetUrlOf,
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
  saveFileAs: (defaultPath, content, onWarning) =>
    saveThroughDialog(defaultPath, markdownFileFilter, async (p) => {
      const warning = await writeTextFile(p, content);
      if (warning !== null) onWarning?.(warning);
    }),
  async readPath(path) {
    try {
      return await readTextFile(path);
    } catch {
      return null;
    }
  },
  readFile: readTextFileWithReason,
  writeFile: (path, content) => writeTextFile(path, content),
  saveHtmlAs: (defaultPath, html) => saveThroughDialog(defaultPath, htmlFileFilter, (p) => writeTextFile(p, html)),
  saveTextAs: (defaultPath, text) => saveThroughDialog(defaultPath, textFileFilter, (p) => writeTextFile(p, text)),
  savePngAs: (defaultPath, image) => saveThroughDialog(defaultPath, pngFileFilter, (p) => writePngFile(p, image)),
  saveImageAs: (defaultPath, bytes) =>
    saveThroughDialog(defaultPath, imageFileFilter, (p) => writeBinaryFile(p, bytes)),
  async saveImageToTemp(bytes, fileName) {
    const dir = await tempDir();
    const path = await join(dir, fileName);
    await writeBinaryFile(path, bytes);
    return path;
  },
  async saveLastingImage(bytes, fileName, folder) {
    const path = await join(folder ?? (await appDataDir()), fileName);
    await writeBinaryFile(path, bytes);
    return path;
  },
  async pickDirectory() {
    return chosenPath(await open({ directory: true, multiple: false }));
  },
  copyText: desktopCopyText,
  copyHtml: desktopCopyHtml,
  readClipboardText: desktopReadClipboardText,
  readClipboardHtml: desktopReadClipboardHtml,
  readPage: desktopReadPage,
  fetchPicture: desktopFetchPicture,
  async pickImage() {
    return chosenPath(await open({ multiple: false, filters: imageFileFilter }));
  },
};

export const browserReadsNoPathsReason = '浏览器里不能按路径读文件';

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
  readFile: async () => {
    throw new Error(browserReadsNoPathsReason);
  },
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
  async savePngAs(defaultPath, image) {
    startDownload(defaultPath, await pngBlobOf(image), 'image/png');
    return defaultPath;
  },
  async saveImageAs(defaultPath, bytes) {
    startDownload(defaultPath, asBlobPart(bytes), mimeTypeForName(defaultPath));
    return defaultPath;
  },
  saveImageToTemp: async () => null,
  saveLastingImage: async () => null,
  pickDirectory: async () => null,
  copyText: browserCopyText,
  copyHtml: browserCopyHtml,
  readClipboardText: browserReadClipboardText,
  readClipboardHtml: browserReadClipboardHtml,
  readPage: null,
  fetchPicture: null,
  async pickImage() {
    const file = await chooseFile('image/*');
    return file ? readAsDataUrl(file) : null;
  },
};

export const hostAdapter: HostAdapter = isDesktopShell ? desktopAdapter : browserAdapter;

if (isDesktopShell) installLinkClickHandler();
