// Snapping a dragged module to its neighbours' like edges and centre lines,
// and the guide lines of a drag step. Runs on every pointer move of a drag:
// one pass over the modules, nothing allocated beyond the results.

import { boxCenter } from './geometry';
import { clampModule, type CanvasBox, type CanvasModule, type CanvasPoint } from './records';

export const snapThreshold = 8;
export const guideThreshold = 240;

/** One alignment: the shift that aligns the moving box, and the world coordinate of the aligned line. */
export interface SnapMatch {
  delta: number;
  at: number;
}

/** A vertical guide at world x, a horizontal one at world y. */
export interface SnapGuides {
  x?: number;
  y?: number;
}

export interface SnapDeltas {
  x: SnapMatch | undefined;
  y: SnapMatch | undefined;
}

/**
 * The nearest like-edge or centre alignment on each axis within the threshold.
 * Ties go to the earlier module, and within one module left before centre
 * before right (top, middle, bottom). Frames never take part; locked and
 * hidden modules do.
 */
function consider(best: SnapMatch | undefined, at: number, from: number, threshold: number): SnapMatch | undefined {
  const delta = at - from;
  const distance = Math.abs(delta);
  if (distance > threshold || (best && distance >= Math.abs(best.delta))) return best;
  return { delta, at };
}

/**
 * The nearest like-edge or centre alignment on each axis within the threshold.
 * Ties go to the earlier module, and within one module left before centre
 * before right (top, middle, bottom). Frames never take part; locked and
 * hidden modules do.
 */
export function findSnapDeltas(modules: readonly CanvasModule[], movingId: string, box: CanvasBox, threshold: number): SnapDeltas {
  const centre = boxCenter(box);
  const right = box.x + box.w;
  const bottom = box.y + box.h;
  let x: SnapMatch | undefined;
  let y: SnapMatch | undefined;
  for (const other of modules) {
    if (other.id === movingId) continue;
    x = consider(x, other.x, box.x, threshold);
    x = consider(x, other.x + other.w / 2, centre.x, threshold);
    x = consider(x, other.x + other.w, right, threshold);
    y = consider(y, other.y, box.y, threshold);
    y = consider(y, other.y + other.h / 2, centre.y, threshold);
    y = consider(y, other.y + other.h, bottom, threshold);
  }
  return { x, y };
}

/** The dragged module at its new place (undefined for an unknown id) and the lines to show. */
export interface SnapStep {
  module: CanvasModule | undefined;
  guides: SnapGuides;
}

function movingBox(module: CanvasModule, target: CanvasPoint): CanvasBox {
  return { x: target.x, y: target.y, w: module.w, h: module.h };
}

function guidesOf(deltas: SnapDeltas): SnapGuides {
  const guides: SnapGuides = {};
  if (deltas.x) guides.x = deltas.x.at;
  if (deltas.y) guides.y = deltas.y.at;
  return guides;
}

/**
 * The module at the target, snapped at 8 world px, then clamped (so at the
 * world limit it may stop short of its guide). Undefined module for an
 * unknown id.
 */
export function snapModulePosition(modules: readonly CanvasModule[], id: string, target: CanvasPoint): SnapStep {
  const module = modules.find((m) => m.id === id);
  if (!module) return { module: undefined, guides: {} };
  const deltas = findSnapDeltas(modules, id, movingBox(module, target), snapThreshold);
  const x = target.x + (deltas.x ? deltas.x.delta : 0);
  const y = target.y + (deltas.y ? deltas.y.delta : 0);
  return { module: clampModule({ ...module, x, y }), guides: guidesOf(deltas) };
}

/** Lines within the threshold (240 unless given) of the unsnapped target; empty for an unknown id. */
export function nearbyGuides(modules: readonly CanvasModule[], id: string, target: CanvasPoint, threshold = guideThreshold): SnapGuides {
  const module = modules.find((m) => m.id === id);
  if (!module) return {};
  return guidesOf(findSnapDeltas(modules, id, movingBox(module, target), threshold));
}

/**
 * One drag step. Snap on moves the module to alignments within 8 px and shows
 * their lines; guides on adds a hint line for each axis without one, from the
 * unsnapped target, without moving the module to it.
 */
export function moveModuleWithSnap(
  modules: readonly CanvasModule[],
  id: string,
  target: CanvasPoint,
  snap: boolean,
  guides = false,
): SnapStep {
  let step: SnapStep;
  if (snap) step = snapModulePosition(modules, id, target);
  else {
    const module = modules.find((m) => m.id === id);
    step = { module: module && clampModule({ ...module, x: target.x, y: target.y }), guides: {} };
  }
  if (guides && step.module) {
    const hints = nearbyGuides(modules, id, target);
    if (step.guides.x === undefined && hints.x !== undefined) step.guides.x = hints.x;
    if (step.guides.y === undefined && hints.y !== undefined) step.guides.y = hints.y;
  }
  return step;
}
