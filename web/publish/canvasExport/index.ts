export { type ExportItem, type ExportPlan, type PlanWorkspace, contentModuleKinds, frameExportPlan, panoramaExportPlan, panoramaTitle } from './plan';
export { type PlanHtmlOptions, exportPlanHtml, exportPlanImages, splitParagraphs } from './planHtml';
export { exportPadding, exportPngWidth, maxExportWidth, minExportWidth } from './exportSize';
export { exportFileName, exportNameLimit, localDayDigits, unsafeFileNameChars } from './exportFileName';
export {
  type CanvasExport,
  type CanvasExportInput,
  type CanvasExportKind,
  type CanvasExportServices,
  canvasExportMessages,
  canvasExporter,
  defaultCanvasExportServices,
  exportNote,
  onlyPanelsMessage,
  resolveSources,
} from './canvasExporter';
export { useCanvasExport } from './useCanvasExport';
