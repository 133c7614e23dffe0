// When a WebDriver session drives the page, the end-to-end tests and the
// benchmark run canvas exports of a workspace they hand in (the canvas has no
// board yet to export from) through one frozen object. It offers nothing a
// driven page could not do itself.
import { defaultHighlightThemeId } from '../../convert';
import { hostAdapter, writePngFile, writeTextFile } from '../../host/hostAdapter';
import { readLocalImageAsDataUrl } from '../../writing/displayHelpers';
import { canvasExporter, defaultCanvasExportServices, type CanvasExportServices } from './canvasExporter';
import type { PlanWorkspace } from './plan';

export interface AutomatedExport {
  workspace: PlanWorkspace;
  /** A frame's id; none exports the panorama. */
  frameId?: string | null;
  kind: string;
  platformId?: string;
  highlightThemeId?: string;
  /** Written here without a dialog; without it the save dialog asks. */
  savePath?: string;
}

export interface AutomatedExportResult {
  statuses: (string | null)[];
  /** Every local read, in order. */
  reads: string[];
}

async function runExport(options: AutomatedExport): Promise<AutomatedExportResult> {
  const statuses: (string | null)[] = [];
  const reads: string[] = [];
  const { savePath } = options;
  const services: CanvasExportServices = savePath
    ? {
        ...defaultCanvasExportServices,
        host: {
          resolveAsset: hostAdapter.resolveAsset,
          saveHtmlAs: async (_name, html) => (await writeTextFile(savePath, html), savePath),
          savePngAs: async (_name, image) => (await writePngFile(savePath, image), savePath),
        },
      }
    : defaultCanvasExportServices;
  const exporter = canvasExporter(
    {
      workspace: options.workspace,
      highlightThemeId: options.highlightThemeId ?? defaultHighlightThemeId,
      platformId: options.platformId ?? 'weixin',
      setStatus: (text) => void statuses.push(text),
      readLocalImageAsDataUrl: (path) => {
        reads.push(path);
        return readLocalImageAsDataUrl(path);
      },
    },
    services,
  );
  if (options.frameId) await exporter.exportFrame(options.frameId, options.kind);
  else await exporter.exportPanorama(options.kind);
  return { statuses, reads };
}

declare global {
  interface Window {
    __velmoraCanvasExport?: unknown;
  }
}

if (typeof window !== 'undefined' && typeof navigator !== 'undefined' && navigator.webdriver === true && !('__velmoraCanvasExport' in window)) {
  Object.defineProperty(window, '__velmoraCanvasExport', {
    value: Object.freeze({ runExport, readLocalImageAsDataUrl }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
}
