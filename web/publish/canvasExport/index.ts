export { type ExportItem, type ExportPlan, type PlanWorkspace, contentModuleKinds, frameExportPlan, panoramaExportPlan, panoramaTitle } from './plan';
export { type PlanHtmlOptions, exportPlanHtml, exportPlanImages, splitParagraphs } from './planHtml';
export { exportPadding, exportPngWidth, maxExportWidth, minExportWidth } from './exportSize';
export { exportFileName, exportNameLimit, localDayDigits, unsafeFileNameChars } from './exportFileName';
