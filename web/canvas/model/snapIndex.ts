// The alignment search of a module drag, prepared once when the drag starts.
// During a module drag only the dragged module moves, so the lines it can
// snap to (every other module's edges and centre lines) stay where they are:
// sorted once, each step finds the nearest ones by binary search instead of
// comparing against every module, and a step costs the same on a board of
// 1,000 modules as on one of 100. It gives exactly what the linear search of
// snap.ts gives (the nearest line; on equal distance the earlier module in
// the list, then left before centre before right).

import { clampModule, type CanvasBox, type CanvasModule, type CanvasPoint } from './records';
import { guideThreshold, snapThreshold, type SnapDeltas, type SnapGuides, type SnapMatch, type SnapStep } from './snap';

/** One kind of line of every other module (their left edges, say), sorted by where it lies. */
interface Lines {
  at: Float64Array;
  /** The module's place in the list, for equal distances. */
  order: Int32Array;
}

export interface SnapIndex {
  /** The dragged module's id, and the list the lines were taken from. */
  id: string;
  modules: readonly CanvasModule[];
  /** Left, centre, right; then top, middle, bottom. */
  x: [Lines, Lines, Lines];
  y: [Lines, Lines, Lines];
}

function sortedLines(values: number[], order: number[]): Lines {
  const idx = values.map((_, i) => i).sort((a, b) => values[a] - values[b] || order[a] - order[b]);
  return { at: Float64Array.from(idx, (i) => values[i]), order: Int32Array.from(idx, (i) => order[i]) };
}

/** The lines of every module but those with the dragged id (all of its repeats), from the list as it is. */
export function buildSnapIndex(modules: readonly CanvasModule[], id: string): SnapIndex {
  const cols: number[][] = [[], [], [], [], [], []];
  const order: number[] = [];
  modules.forEach((m, i) => {
    if (m.id === id) return;
    order.push(i);
    cols[0].push(m.x);
    cols[1].push(m.x + m.w / 2);
    cols[2].push(m.x + m.w);
    cols[3].push(m.y);
    cols[4].push(m.y + m.h / 2);
    cols[5].push(m.y + m.h);
  });
  const lines = cols.map((values) => sortedLines(values, order));
  return { id, modules, x: [lines[0], lines[1], lines[2]], y: [lines[3], lines[4], lines[5]] };
}

/** First place whose line lies at or after `value`. */
function lowerBound(at: Float64Array, value: number): number {
  let lo = 0;
  let hi = at.length;
  while (lo < hi) {
    const mid = (lo + hi) >> 1;
    if (at[mid] < value) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

interface Found {
  distance: number;
  order: number;
  kind: number;
  at: number;
}

/** Better: nearer; on equal distance the earlier module, then the earlier kind of line. */
function better(a: Found, b: Found | undefined): boolean {
  if (!b) return true;
  if (a.distance !== b.distance) return a.distance < b.distance;
  if (a.order !== b.order) return a.order < b.order;
  return a.kind < b.kind;
}

/** The best line of one kind within the threshold: walks out from `from` both ways, no farther than the best so far. */
function nearest(lines: Lines, kind: number, from: number, threshold: number, best: Found | undefined): Found | undefined {
  const { at, order } = lines;
  const mid = lowerBound(at, from);
  const consider = (i: number): boolean => {
    const distance = Math.abs(at[i] - from);
    if (distance > threshold || (best && distance > best.distance)) return false;
    const found = { distance, order: order[i], kind, at: at[i] };
    if (better(found, best)) best = found;
    return true;
  };
  for (let i = mid; i < at.length && consider(i); i++);
  for (let i = mid - 1; i >= 0 && consider(i); i--);
  return best;
}

function axis(lines: [Lines, Lines, Lines], froms: [number, number, number], threshold: number): SnapMatch | undefined {
  let best: Found | undefined;
  for (let kind = 0; kind < 3; kind++) best = nearest(lines[kind], kind, froms[kind], threshold, best);
  return best && { delta: best.at - froms[best.kind], at: best.at };
}

/** As `findSnapDeltas` of snap.ts over the list the index was built from, for the dragged module's box. */
export function indexedSnapDeltas(index: SnapIndex, box: CanvasBox, threshold: number): SnapDeltas {
  const cx = box.x + box.w / 2;
  const cy = box.y + box.h / 2;
  return {
    x: axis(index.x, [box.x, cx, box.x + box.w], threshold),
    y: axis(index.y, [box.y, cy, box.y + box.h], threshold),
  };
}

/**
 * One drag step of `module` (the dragged module as it is now), as
 * `moveModuleWithSnap` gives it: snapped at 8 world px when snap is on,
 * clamped, with the snapped lines and, when guides are on, the nearby ones.
 */
export function indexedSnapStep(index: SnapIndex, module: CanvasModule, target: CanvasPoint, snap: boolean, guides: boolean): SnapStep {
  const box = { x: target.x, y: target.y, w: module.w, h: module.h };
  let step: SnapStep;
  if (snap) {
    const deltas = indexedSnapDeltas(index, box, snapThreshold);
    const x = target.x + (deltas.x ? deltas.x.delta : 0);
    const y = target.y + (deltas.y ? deltas.y.delta : 0);
    const lines: SnapGuides = {};
    if (deltas.x) lines.x = deltas.x.at;
    if (deltas.y) lines.y = deltas.y.at;
    step = { module: clampModule({ ...module, x, y }), guides: lines };
  } else {
    step = { module: clampModule({ ...module, x: target.x, y: target.y }), guides: {} };
  }
  if (guides) {
    const hints = indexedSnapDeltas(index, box, guideThreshold);
    if (step.guides.x === undefined && hints.x) step.guides.x = hints.x.at;
    if (step.guides.y === undefined && hints.y) step.guides.y = hints.y.at;
  }
  return step;
}
