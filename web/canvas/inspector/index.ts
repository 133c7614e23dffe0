// The inspector beside the board and what its neighbours use of it.

export { CanvasInspector, initialPlaceholderCount, initialSlotName } from './CanvasInspector';
export {
  arrangeFrameModules,
  frameGridArea,
  overviewCounts,
  placeholderCountMax,
  placeholderCountMin,
  readPlaceholderCount,
  resetModuleSize,
  type ArrangeAction,
} from './inspectorRules';
export { defaultTemplateName, templateNameLimit } from './TemplatesTab';
export type { CanvasInspectorProps, InspectorTab } from './types';
