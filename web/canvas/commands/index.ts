// The template and board commands and the placeholder grid they lay out.

export {
  type WindowSize,
  frameFillArea,
  looseAreaHeight,
  looseAreaWidth,
  looseFillArea,
  placeholderCells,
  placeholderModules,
  placementPoint,
  windowInnerSize,
} from './placeholders';
export { type CanvasTemplateCommands, type CanvasTemplateCommandsArgs, useCanvasTemplateCommands } from './useCanvasTemplateCommands';
