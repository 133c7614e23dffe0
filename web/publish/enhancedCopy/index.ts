export {
  clampCanvasCoordinate,
  enhancedCopyGap,
  enhancedCopyModule,
  enhancedCopyPlacement,
  enhancedCopySuffix,
  enhancedCopyTitle,
  enhancedCopyTitleLimit,
} from './copyModule';
export { localStamp, normalizeFsPath, upscaleBaseName, upscaleOutputPath } from './upscalePath';
