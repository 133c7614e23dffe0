// An export run of a canvas plan: the pictures read into the result, the
// fragment filtered for the platform target, then saved as a page or drawn
// into one long image. Every outcome goes to the status line.
import { filterForPlatform, htmlPage, withHighlightCss } from '../../convert';
import { hostAdapter, type HostAdapter, type PngImage, type RgbaPixels } from '../../host/hostAdapter';
import { recordError } from '../../services/diagnostics/errorLog';
import { failureMessage } from '../../shell/status';
import { imageNaturalWidth } from '../../writing/displayHelpers';
import { pngBytes } from '../export/bytes';
import { dataImageLifter, restoreDataImages } from '../export/liftedImages';
import { rasterizeHtmlToPixels, type RasterizeOptions } from '../export/rasterize';
import { exportFileName } from './exportFileName';
import { exportPadding, exportPngWidth } from './exportSize';
import { headerPictureWidth } from './pictureWidth';
import { frameExportPlan, panoramaExportPlan, type ExportPlan, type PlanWorkspace } from './plan';
import { exportPlanHtml, exportPlanImages } from './planHtml';

/** "html" or "png"; any other value runs the long image. */
export type CanvasExportKind = 'html' | 'png';

export interface CanvasExportInput {
  workspace: PlanWorkspace;
  highlightThemeId: string;
  platformId: string;
  setStatus: (text: string | null) => void;
  /** A data URL, or null when the file cannot be read; never fails. */
  readLocalImageAsDataUrl: (path: string) => Promise<string | null>;
}

/** What a run asks of the world; the defaults are the host's and the engine's. */
export interface CanvasExportServices {
  host: Pick<HostAdapter, 'saveHtmlAs' | 'savePngAs' | 'resolveAsset'>;
  /** A PNG as a data URL, or the pixels it is to be made of. */
  rasterize: (html: string, options: RasterizeOptions) => Promise<string | RgbaPixels>;
  imageNaturalWidth: (url: string) => Promise<number>;
  toBytes: (image: string | RgbaPixels) => PngImage;
}

export const defaultCanvasExportServices: CanvasExportServices = {
  host: hostAdapter,
  rasterize: rasterizeHtmlToPixels,
  imageNaturalWidth,
  toBytes: pngBytes,
};

export interface CanvasExport {
  exportPlan: (plan: ExportPlan, kind: string, fallbackTitle: string) => Promise<void>;
  exportFrame: (frameId: string, kind: string) => Promise<void>;
  exportPanorama: (kind: string) => Promise<void>;
}

export const canvasExportMessages = Object.freeze({
  empty: '这里是空的，先放图片或便签',
  reading: '正在读取图片…',
  cancelled: '已取消导出',
  frameGone: '这个画框已经不在了（可能被删或被快照换掉），重新看一眼画布',
  panoramaEmpty: '画布上还没有图片或便签，没什么可导出的',
});

export function onlyPanelsMessage(skipped: number): string {
  return `只有 ${skipped} 个工具面板，没有可导出的内容（图片 / 便签）`;
}

/** The closing note: skipped panels first, then unreadable pictures; empty when there is neither. */
export function exportNote(skipped: number, unreadable: number): string {
  const parts: string[] = [];
  if (skipped > 0) parts.push(`跳过 ${skipped} 个工具面板`);
  if (unreadable > 0) parts.push(`${unreadable} 张图读不到，只留了本机地址`);
  return parts.length > 0 ? `（${parts.join('，')}）` : '';
}

const passThrough = /^(?:https?|data):/i;

export interface ResolvedSources {
  urls: Map<string, string>;
  unreadable: number;
}

/**
 * One read per distinct source, one after another. A picture that cannot be
 * read keeps an address only this application can load, and is counted.
 */
export async function resolveSources(
  sources: readonly string[],
  read: (path: string) => Promise<string | null>,
  resolveAsset: (path: string) => string,
): Promise<ResolvedSources> {
  const urls = new Map<string, string>();
  let unreadable = 0;
  for (const src of sources) {
    if (passThrough.test(src)) {
      urls.set(src, src);
      continue;
    }
    let data: string | null = null;
    try {
      data = await read(src);
    } catch {
      data = null;
    }
    if (data) urls.set(src, data);
    else {
      urls.set(src, resolveAsset(src));
      unreadable += 1;
    }
  }
  return { urls, unreadable };
}

async function measuredWidths(urls: readonly string[], measure: (url: string) => Promise<number>): Promise<number[]> {
  const widths: number[] = [];
  for (const url of urls) {
    try {
      const width = headerPictureWidth(url) ?? (await measure(url));
      if (width > 0) widths.push(width);
    } catch {
      // An image that cannot be measured simply does not count.
    }
  }
  return widths;
}

export function canvasExporter(input: CanvasExportInput, services: CanvasExportServices = defaultCanvasExportServices): CanvasExport {
  const { setStatus } = input;

  const exportPlan = async (plan: ExportPlan, kind: string, fallbackTitle: string) => {
    if (plan.items.length === 0) {
      setStatus(plan.skipped > 0 ? onlyPanelsMessage(plan.skipped) : canvasExportMessages.empty);
      return;
    }
    const sources = exportPlanImages(plan);
    if (sources.length > 0) setStatus(canvasExportMessages.reading);
    const { urls, unreadable } = await resolveSources(sources, input.readLocalImageAsDataUrl, services.host.resolveAsset);
    const title = plan.title.trim() || fallbackTitle;
    // The platform's filter passes over the text with patterns: it reads short stand-ins instead of the pictures.
    const { lift, lifted } = dataImageLifter();
    const body = restoreDataImages(
      filterForPlatform(exportPlanHtml(plan, { resolveSrc: (src) => lift(urls.get(src) ?? src) }), input.platformId),
      lifted,
    );
    const note = exportNote(plan.skipped, unreadable);

    if (kind === 'html') {
      const page = htmlPage(title, withHighlightCss(body, input.highlightThemeId));
      try {
        const path = await services.host.saveHtmlAs(exportFileName(title, 'html'), page);
        setStatus(path ? `已导出「${title}」${note}` : canvasExportMessages.cancelled);
      } catch (thrown) {
        // Told where the user looks, and still kept in the ledger.
        setStatus('导出失败：' + failureMessage(thrown));
        recordError({ kind: 'promise', message: thrown });
      }
      return;
    }

    setStatus(`正在生成「${title}」长图…`);
    try {
      const widths = await measuredWidths(
        sources.map((src) => urls.get(src) ?? src),
        services.imageNaturalWidth,
      );
      const width = exportPngWidth(widths, exportPadding);
      const image = await services.rasterize(body, { width, padding: exportPadding });
      const path = await services.host.savePngAs(exportFileName(title, 'png'), services.toBytes(image));
      setStatus(path ? `已导出「${title}」长图${note}` : canvasExportMessages.cancelled);
    } catch (thrown) {
      setStatus('导出长图失败：' + failureMessage(thrown));
    }
  };

  const exportFrame = async (frameId: string, kind: string) => {
    const plan = frameExportPlan(input.workspace, frameId);
    if (!plan) {
      setStatus(canvasExportMessages.frameGone);
      return;
    }
    await exportPlan(plan, kind, '画框');
  };

  const exportPanorama = async (kind: string) => {
    const plan = panoramaExportPlan(input.workspace);
    if (plan.items.length === 0) {
      setStatus(canvasExportMessages.panoramaEmpty);
      return;
    }
    await exportPlan(plan, kind, '画布全景');
  };

  return { exportPlan, exportFrame, exportPanorama };
}
