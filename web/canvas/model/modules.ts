// Operations on the module list. A refused or empty change returns the input
// list itself (callers test that by identity); a lookup takes the first module
// with the id, a change applies to every module with it, since stored layouts
// may repeat an id.

import { nextKindId } from './ids';
import { clampModule, roundHalfUp, type CanvasEdge, type CanvasModule, type CanvasPoint } from './records';
import { renameTitled } from './titles';

export const moduleTitleLimit = 24;

function findModule(modules: readonly CanvasModule[], id: string): CanvasModule | undefined {
  return modules.find((module) => module.id === id);
}

function updateEach(modules: CanvasModule[], id: string, change: (module: CanvasModule) => CanvasModule): CanvasModule[] {
  return modules.map((module) => (module.id === id ? change(module) : module));
}

export function isLocked(module: CanvasModule): boolean {
  return module.locked === true;
}

export function moveModule(modules: CanvasModule[], id: string, x: number, y: number): CanvasModule[] {
  const first = findModule(modules, id);
  if (!first || isLocked(first)) return modules;
  return updateEach(modules, id, (module) => clampModule({ ...module, x, y }));
}

export function resizeModule(modules: CanvasModule[], id: string, size: { w: number; h: number }): CanvasModule[] {
  const first = findModule(modules, id);
  if (!first || isLocked(first)) return modules;
  return updateEach(modules, id, (module) => clampModule({ ...module, w: size.w, h: size.h }));
}

export function setModuleLocked(modules: CanvasModule[], id: string, locked: boolean): CanvasModule[] {
  const first = findModule(modules, id);
  if (!first || isLocked(first) === locked) return modules;
  return updateEach(modules, id, (module) => ({ ...module, locked }));
}

export function toggleModuleLock(modules: CanvasModule[], id: string): CanvasModule[] {
  const first = findModule(modules, id);
  if (!first) return modules;
  return setModuleLocked(modules, id, !isLocked(first));
}

/** z = 1 + the largest z (at least 0); a module already on top still goes one higher. */
export function bringToFront(modules: CanvasModule[], id: string): CanvasModule[] {
  let top = 0;
  for (const module of modules) if (module.z > top) top = module.z;
  const z = top + 1;
  return updateEach(modules, id, (module) => ({ ...module, z }));
}

export function renameModule(modules: CanvasModule[], id: string, text: string): CanvasModule[] {
  return renameTitled(modules, id, text, moduleTitleLimit);
}

/** Without the module and every edge from or to it; its frame stays. */
export function removeModule(
  modules: CanvasModule[],
  edges: CanvasEdge[],
  id: string,
): { modules: CanvasModule[]; edges: CanvasEdge[] } {
  return {
    modules: modules.filter((module) => module.id !== id),
    edges: edges.filter((edge) => edge.from !== id && edge.to !== id),
  };
}

/** The phone screen of a default frame, used when the picture's size is unknown. */
export const defaultImageWidth = 375;
export const defaultImageHeight = 667;

export function fitImageSize(naturalWidth: number, naturalHeight: number): { w: number; h: number } {
  const known = (v: number) => typeof v === 'number' && Number.isFinite(v) && v > 0;
  if (!known(naturalWidth) || !known(naturalHeight)) return { w: defaultImageWidth, h: defaultImageHeight };
  const w = Math.min(defaultImageWidth, roundHalfUp(naturalWidth));
  return { w, h: Math.max(1, roundHalfUp((w * naturalHeight) / naturalWidth)) };
}

export interface PlaceImageOptions {
  natural?: { w: number; h: number };
  title?: string;
  alt?: string;
  frameId?: string;
}

const placementMoves = 12;
const placementCover = 0.6;
const placementGap = 24;

/** The first image module that a box of that size centred there would mostly cover. */
function coveredImage(modules: readonly CanvasModule[], centre: CanvasPoint, w: number, h: number) {
  const left = centre.x - w / 2;
  const top = centre.y - h / 2;
  for (const module of modules) {
    if (module.kind !== 'image') continue;
    const overlapW = Math.min(left + w, module.x + module.w) - Math.max(left, module.x);
    const overlapH = Math.min(top + h, module.y + module.h) - Math.max(top, module.y);
    if (overlapW <= 0 || overlapH <= 0) continue;
    if ((overlapW * overlapH) / (module.w * module.h) > placementCover) return module;
  }
  return undefined;
}

/**
 * A new image module centred on a world point, stepped down below any image it
 * would mostly cover. It is returned, not added, and not clamped: after a few
 * steps it may lie past the world limit until its next clamp.
 */
export function placeImageModule(
  modules: readonly CanvasModule[],
  src: string,
  centre: CanvasPoint,
  options: PlaceImageOptions = {},
): CanvasModule {
  const { w, h } = fitImageSize(options.natural?.w ?? 0, options.natural?.h ?? 0);
  let candidate = { x: centre.x, y: centre.y };
  for (let move = 0; move < placementMoves; move++) {
    const covered = coveredImage(modules, candidate, w, h);
    if (!covered) break;
    candidate = { x: covered.x + covered.w / 2, y: covered.y + covered.h + placementGap + h / 2 };
  }
  const title = options.title?.trim();
  const placed: CanvasModule = {
    id: nextKindId(modules, 'image'),
    kind: 'image',
    title: title ? title : '图片',
    x: roundHalfUp(candidate.x - w / 2),
    y: roundHalfUp(candidate.y - h / 2),
    w,
    h,
    z: 1,
    src,
    alt: options.alt ?? '',
  };
  if (typeof options.frameId === 'string' && options.frameId !== '') placed.frameId = options.frameId;
  return placed;
}
