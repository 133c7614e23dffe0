// Delivers the whole document: an HTML page, a long PNG, a PDF through the
// print dialog, or the page handed to the share-link panel. Every outcome is
// told on the status line; nothing is returned to the caller. Each carries the
// document's local pictures inside it (read into data URLs) and says which it
// could not read; the page is made inert first, as the preview is.
import { serializeBlocks, type Block } from '../../blocks';
import { htmlPage, withHighlightCss, type PlatformAdapter } from '../../convert';
import { confirmDialog } from '../../host/dialogs';
import { hostAdapter, setPrintName, type HostAdapter, type RgbaPixels } from '../../host/hostAdapter';
import { htmlFileName } from '../../shell/recentFiles';
import { recordError } from '../../services/diagnostics/errorLog';
import { failureMessage } from '../../shell/status';
import { documentTitle } from '../../writing/documentTitle';
import { readLocalImageAsDataUrl } from '../../writing/displayHelpers';
import { sanitizedPreviewHtml } from '../../writing/previewSanitize';
import type { ExportKind, ExportSource } from '../rail/exportKinds';
import { countImgTags, pngBytes, pngFileName } from './bytes';
import { liftDataImages, restoreDataImages } from './liftedImages';
import { inlineLocalPictures, pictureNames, unreadableNote, type InlinedPictures, type PictureReader } from './localPictures';
import { printHtml, printPage } from './print';
import { rasterizeHtmlToPixels, type RasterizeOptions } from './rasterize';

export interface LinkPagePayload {
  title: string;
  html: string;
  /** Said in the panel when pictures could not be carried; absent when every one is in the page. */
  note?: string;
}

export interface ExportDispatcherInput {
  /** The live document text. */
  doc: string;
  fileName: string;
  /** The document's folder: relative picture addresses are read against it; null without one. */
  folder?: string | null;
  /**
   * The writing body: the target's conversion of the text. A function is
   * asked only when an export runs, so a conversion of text newer than the
   * last finished one costs nothing while the writer types.
   */
  html: string | (() => string);
  /** The canvas body: the blocks rendered and filtered, without inline styles. */
  canvasHtml: string | (() => string);
  /** The blocks of the live text (a function: parsed only when an export of the canvas source asks). */
  blocks: Block[] | (() => Block[]);
  adapter: PlatformAdapter;
  highlightThemeId: string;
  setStatus: (text: string | null) => void;
  openLinkPage: (payload: LinkPagePayload) => void;
}

/** What the dispatcher asks of the world; the defaults are the host's. */
export interface ExportServices {
  host: Pick<HostAdapter, 'saveHtmlAs' | 'savePngAs'>;
  confirm: (message: string) => Promise<boolean>;
  /** Prints the page; `name` is what the dialog offers when it saves to a file. */
  print: (page: string, name: string) => Promise<void>;
  /** A PNG as a data URL, or the pixels it is to be made of. */
  rasterize: (html: string, options: RasterizeOptions) => Promise<string | RgbaPixels>;
  /** A local picture as a data URL; null when it cannot be read. */
  readPicture?: PictureReader;
}

const defaultServices: ExportServices = {
  host: hostAdapter,
  confirm: confirmDialog,
  print: async (page, name) => {
    await setPrintName(name);
    await printHtml(page);
  },
  rasterize: rasterizeHtmlToPixels,
  readPicture: (path) => readLocalImageAsDataUrl(path),
};

export interface ExportDispatcher {
  exportBodyHtml: (source: ExportSource) => string;
  handleExportHtml: () => Promise<void>;
  handleExportCanvas: () => Promise<void>;
  handleExportPdf: (source: ExportSource) => Promise<void>;
  handleExportPng: (source: ExportSource) => Promise<void>;
  handleExport: (kind: ExportKind | string, source: ExportSource) => Promise<void>;
}

export const pdfStartedMessage = '已调起打印（另存为 PDF 请在对话框里选「打印到文件」）';
export const readingPicturesMessage = '正在读取图片…';

/**
 * The question before a long image that will miss pictures: web pictures
 * (an SVG image loads nothing from outside) and local ones that could not be
 * read. Local pictures that were read go into the image and are said so.
 */
export function pngConfirmMessage(count: number, pictures: Pick<InlinedPictures, 'inlined' | 'unreadable' | 'remote'>): string {
  const parts: string[] = [];
  if (pictures.inlined > 0) parts.push(`${pictures.inlined} 张本地图片会打进长图`);
  if (pictures.remote > 0) parts.push(`${pictures.remote} 张网络图片不会被打进去（长图由浏览器光栅化生成，取不到网络图片）`);
  if (pictures.unreadable.length > 0) parts.push(`本地图片 ${pictureNames(pictures.unreadable)} 读不到`);
  return `正文里有 ${count} 张图：${parts.join('；')}。导出的长图会缺图，要继续吗？`;
}

/** Only ".md" comes off for the title's fallback, as for the HTML name. */
export function exportTitle(markdown: string, fileName: string): string {
  return documentTitle(markdown, fileName.replace(/\.md$/i, ''));
}

export function exportDispatcher(input: ExportDispatcherInput, services: ExportServices = defaultServices): ExportDispatcher {
  const { setStatus } = input;

  const blocks = () => (typeof input.blocks === 'function' ? input.blocks() : input.blocks);
  const sourceMarkdown = (source: ExportSource) => (source === 'canvas' ? serializeBlocks(blocks()) : input.doc);
  const titleOf = (source: ExportSource) => exportTitle(sourceMarkdown(source), input.fileName);
  const exportBodyHtml = (source: ExportSource) => {
    const body = source === 'canvas' ? input.canvasHtml : input.html;
    return withHighlightCss(typeof body === 'function' ? body() : body, input.highlightThemeId);
  };
  const readPicture = services.readPicture ?? defaultServices.readPicture!;
  // The body with its local pictures inside; the status says so while they
  // are read (`told`: a message the caller clears when it has none of its own).
  const carried = async (body: string): Promise<InlinedPictures & { told: boolean }> => {
    let told = false;
    const pictures = await inlineLocalPictures(body, input.folder ?? null, (path) => {
      if (!told) setStatus(readingPicturesMessage);
      told = true;
      return readPicture(path);
    });
    return { ...pictures, told };
  };

  const exportPage = async (source: ExportSource) => {
    const title = titleOf(source);
    const pictures = await carried(exportBodyHtml(source));
    // The pictures' data stand aside while the sanitiser parses the page.
    const lifted = liftDataImages(pictures.html);
    const page = htmlPage(title, restoreDataImages(sanitizedPreviewHtml(lifted.html), lifted));
    try {
      const path = await services.host.saveHtmlAs(htmlFileName(input.fileName), page);
      if (path) setStatus('已导出 ' + path + unreadableNote(pictures.unreadable));
      else if (pictures.told) setStatus(null);
    } catch (thrown) {
      // Told where the user looks, and kept in the ledger as before.
      setStatus('导出 HTML 失败：' + failureMessage(thrown));
      recordError({ kind: 'promise', message: thrown });
    }
  };
  const handleExportHtml = () => exportPage('writing');
  const handleExportCanvas = () => exportPage('canvas');

  const handleExportPdf = async (source: ExportSource) => {
    try {
      const pictures = await carried(exportBodyHtml(source));
      const title = titleOf(source);
      await services.print(printPage(title, pictures.html), title);
      setStatus(pdfStartedMessage + unreadableNote(pictures.unreadable));
    } catch (thrown) {
      setStatus('导出 PDF 失败：' + failureMessage(thrown));
    }
  };

  const handleExportPng = async (source: ExportSource) => {
    const body = exportBodyHtml(source);
    const count = countImgTags(body);
    const pictures = await carried(body);
    const missing = pictures.remote > 0 || pictures.unreadable.length > 0;
    if (count > 0 && missing && !(await services.confirm(pngConfirmMessage(count, pictures)))) {
      if (pictures.told) setStatus(null);
      return;
    }
    setStatus('正在生成图片…');
    try {
      const image = await services.rasterize(pictures.html, { width: input.adapter.def.maxContentWidth });
      const path = await services.host.savePngAs(pngFileName(input.fileName), pngBytes(image));
      setStatus(path ? '已导出 ' + path : '已取消导出');
    } catch (thrown) {
      setStatus('导出图片失败：' + failureMessage(thrown));
    }
  };

  // The panel uploads what it is handed: the pictures go inside the page, and
  // those that could not be read are named there (the share page never
  // carries a path of this machine).
  const openLink = async (source: ExportSource) => {
    const title = titleOf(source);
    const pictures = await carried(exportBodyHtml(source));
    const note = pictures.unreadable.length > 0 ? `${pictures.unreadable.length} 张本地图片读不到，分享页里不会有：${pictureNames(pictures.unreadable)}` : undefined;
    if (pictures.told) setStatus(null);
    input.openLinkPage({ title, html: htmlPage(title, pictures.html), ...(note ? { note } : {}) });
  };

  const handleExport = async (kind: ExportKind | string, source: ExportSource) => {
    switch (kind) {
      case 'html':
        return source === 'canvas' ? handleExportCanvas() : handleExportHtml();
      case 'pdf':
        return handleExportPdf(source);
      case 'link':
        return openLink(source);
      default:
        return handleExportPng(source);
    }
  };

  return { exportBodyHtml, handleExportHtml, handleExportCanvas, handleExportPdf, handleExportPng, handleExport };
}

/** Rebuilt on every render, so every operation sees the latest inputs. */
export function useExportDispatcher(input: ExportDispatcherInput, services?: ExportServices): ExportDispatcher {
  return exportDispatcher(input, services);
}
