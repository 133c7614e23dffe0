// The sharper copy of a canvas picture: a new image module of the same size,
// 24 px right of the one it copies, titled after it.
import { limitTitle, nextKindId, roundHalfUp, worldLimit, type CanvasModule } from '../../canvas/model';

export const enhancedCopySuffix = '·清晰版';
export const enhancedCopyTitleLimit = 24;
export const enhancedCopyGap = 24;

/** Nearest whole number (halves upward) within the world; a value that is no number stays at the origin. */
export function clampCanvasCoordinate(value: number): number {
  if (Number.isNaN(value)) return 0;
  return Math.min(worldLimit, Math.max(-worldLimit, roundHalfUp(value)));
}

function side(value: number): number {
  return Number.isFinite(value) ? Math.max(1, roundHalfUp(value)) : 1;
}

export function enhancedCopyPlacement(module: Pick<CanvasModule, 'x' | 'y' | 'w' | 'h'>): Pick<CanvasModule, 'x' | 'y' | 'w' | 'h'> {
  return {
    x: clampCanvasCoordinate(module.x + module.w + enhancedCopyGap),
    y: clampCanvasCoordinate(module.y),
    w: side(module.w),
    h: side(module.h),
  };
}

/** Cut by code units without splitting a surrogate pair: a long title shows less of the suffix, or none. */
export function enhancedCopyTitle(module: Pick<CanvasModule, 'title'>): string {
  return limitTitle((module.title || '图片') + enhancedCopySuffix, enhancedCopyTitleLimit);
}

/** Not yet added: no frame, no lock, z 1 until the caller brings it to the front. */
export function enhancedCopyModule(modules: readonly CanvasModule[], module: CanvasModule, src: string): CanvasModule {
  return {
    id: nextKindId(modules, 'image'),
    kind: 'image',
    title: enhancedCopyTitle(module),
    ...enhancedCopyPlacement(module),
    z: 1,
    src,
    alt: module.alt ?? '',
  };
}
