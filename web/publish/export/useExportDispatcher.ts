// Delivers the whole document: an HTML page, a long PNG, a PDF through the
// print dialog, or the page handed to the share-link panel. Every outcome is
// told on the status line; nothing is returned to the caller.
import { serializeBlocks, type Block } from '../../blocks';
import { htmlPage, withHighlightCss, type PlatformAdapter } from '../../convert';
import { confirmDialog } from '../../host/dialogs';
import { hostAdapter, type HostAdapter, type RgbaPixels } from '../../host/hostAdapter';
import { htmlFileName } from '../../shell/recentFiles';
import { recordError } from '../../services/diagnostics/errorLog';
import { failureMessage } from '../../shell/status';
import { documentTitle } from '../../writing/documentTitle';
import type { ExportKind, ExportSource } from '../rail/exportKinds';
import { countImgTags, pngBytes, pngFileName } from './bytes';
import { printHtml, printPage } from './print';
import { rasterizeHtmlToPixels, type RasterizeOptions } from './rasterize';

export interface LinkPagePayload {
  title: string;
  html: string;
}

export interface ExportDispatcherInput {
  doc: string;
  fileName: string;
  /**
   * The writing body: the target's conversion of the text. A function is
   * asked only when an export runs, so a conversion of text newer than the
   * last finished one costs nothing while the writer types.
   */
  html: string | (() => string);
  /** The canvas body: the blocks rendered and filtered, without inline styles. */
  canvasHtml: string | (() => string);
  blocks: Block[];
  adapter: PlatformAdapter;
  highlightThemeId: string;
  setStatus: (text: string | null) => void;
  openLinkPage: (payload: LinkPagePayload) => void;
}

/** What the dispatcher asks of the world; the defaults are the host's. */
export interface ExportServices {
  host: Pick<HostAdapter, 'saveHtmlAs' | 'savePngAs'>;
  confirm: (message: string) => Promise<boolean>;
  print: (page: string) => Promise<void>;
  /** A PNG as a data URL, or the pixels it is to be made of. */
  rasterize: (html: string, options: RasterizeOptions) => Promise<string | RgbaPixels>;
}

const defaultServices: ExportServices = {
  host: hostAdapter,
  confirm: confirmDialog,
  print: printHtml,
  rasterize: rasterizeHtmlToPixels,
};

export interface ExportDispatcher {
  exportBodyHtml: (source: ExportSource) => string;
  handleExportHtml: () => Promise<void>;
  handleExportCanvas: () => Promise<void>;
  handleExportPdf: (source: ExportSource) => Promise<void>;
  handleExportPng: (source: ExportSource) => Promise<void>;
  handleExport: (kind: ExportKind | string, source: ExportSource) => Promise<void>;
}

export const pdfStartedMessage = '已调起打印（另存为 PDF 请在对话框里选「Microsoft Print to PDF」）';

export function pngConfirmMessage(count: number): string {
  return `正文里有 ${count} 张图。导出的图片由浏览器光栅化生成，**外链图片地址不会被打进去**，图会缺失。要继续吗？`;
}

/** Only ".md" comes off for the title's fallback, as for the HTML name. */
export function exportTitle(markdown: string, fileName: string): string {
  return documentTitle(markdown, fileName.replace(/\.md$/i, ''));
}

export function exportDispatcher(input: ExportDispatcherInput, services: ExportServices = defaultServices): ExportDispatcher {
  const { setStatus } = input;

  const sourceMarkdown = (source: ExportSource) => (source === 'canvas' ? serializeBlocks(input.blocks) : input.doc);
  const titleOf = (source: ExportSource) => exportTitle(sourceMarkdown(source), input.fileName);
  const exportBodyHtml = (source: ExportSource) => {
    const body = source === 'canvas' ? input.canvasHtml : input.html;
    return withHighlightCss(typeof body === 'function' ? body() : body, input.highlightThemeId);
  };

  const exportPage = async (source: ExportSource) => {
    const page = htmlPage(titleOf(source), exportBodyHtml(source));
    try {
      const path = await services.host.saveHtmlAs(htmlFileName(input.fileName), page);
      if (path) setStatus('已导出 ' + path);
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
      await services.print(printPage(titleOf(source), exportBodyHtml(source)));
      setStatus(pdfStartedMessage);
    } catch (thrown) {
      setStatus('导出 PDF 失败：' + failureMessage(thrown));
    }
  };

  const handleExportPng = async (source: ExportSource) => {
    const body = exportBodyHtml(source);
    const count = countImgTags(body);
    if (count > 0 && !(await services.confirm(pngConfirmMessage(count)))) return;
    setStatus('正在生成图片…');
    try {
      const image = await services.rasterize(body, { width: input.adapter.def.maxContentWidth });
      const path = await services.host.savePngAs(pngFileName(input.fileName), pngBytes(image));
      setStatus(path ? '已导出 ' + path : '已取消导出');
    } catch (thrown) {
      setStatus('导出图片失败：' + failureMessage(thrown));
    }
  };

  const handleExport = async (kind: ExportKind | string, source: ExportSource) => {
    switch (kind) {
      case 'html':
        return source === 'canvas' ? handleExportCanvas() : handleExportHtml();
      case 'pdf':
        return handleExportPdf(source);
      case 'link':
        input.openLinkPage({ title: titleOf(source), html: htmlPage(titleOf(source), exportBodyHtml(source)) });
        return;
      default:
        return handleExportPng(source);
    }
  };

  return { exportBodyHtml, handleExportHtml, handleExportCanvas, handleExportPdf, handleExportPng, handleExport };
}

/** Rebuilt on every render, so every operation sees the latest inputs. */
export function useExportDispatcher(input: ExportDispatcherInput): ExportDispatcher {
  return exportDispatcher(input);
}
