// Where a new frame or module goes when the writer named no point of their own
// (a toolbar or palette add, a picture sent to the middle of the view): the
// spot nearest the wanted centre where its box, with a margin all round,
// covers no module and no frame and stays inside the world. A box put down on
// top of others hides them and takes their presses, so the nearest free spot
// is worth more than the exact middle.

import { frameBox } from './frames';
import { roundHalfUp, worldLimit, type CanvasBox, type CanvasFrame, type CanvasModule, type CanvasPoint } from './records';

/** The margin kept between a placed box and everything around it, in world px. */
export const placementGap = 24;

/** Obstacles beyond this many, nearest first, still block a spot but offer no spots of their own. */
const candidateSources = 64;

interface Size {
  w: number;
  h: number;
}

/** Everything a new box must not cover: every module (hidden ones too: they come back) and every frame as drawn. */
export function layoutBoxes(modules: readonly CanvasModule[], frames: readonly CanvasFrame[]): CanvasBox[] {
  const boxes: CanvasBox[] = modules.map((m) => ({ x: m.x, y: m.y, w: m.w, h: m.h }));
  for (const frame of frames) boxes.push(frameBox(frame));
  return boxes;
}

function covers(x: number, y: number, size: Size, box: CanvasBox, gap: number): boolean {
  return x < box.x + box.w + gap && x + size.w > box.x - gap && y < box.y + box.h + gap && y + size.h > box.y - gap;
}

function isFree(x: number, y: number, size: Size, obstacles: readonly CanvasBox[], gap: number): boolean {
  for (const box of obstacles) if (covers(x, y, size, box, gap)) return false;
  return true;
}

/** How far a box lies from a point: 0 inside it. */
function distanceTo(box: CanvasBox, point: CanvasPoint): number {
  const dx = Math.max(box.x - point.x, 0, point.x - (box.x + box.w));
  const dy = Math.max(box.y - point.y, 0, point.y - (box.y + box.h));
  return Math.hypot(dx, dy);
}

/**
 * The places along one axis where a free spot can begin: the wanted place,
 * and beside each nearby obstacle and beside all of them together (a gap's
 * width away on either side), inside the world, nearest first; at equal
 * distance the later place (right, below) first.
 */
function axisCandidates(wanted: number, length: number, starts: readonly number[], ends: readonly number[], gap: number): number[] {
  const values = new Set<number>([wanted]);
  for (const start of starts) values.add(start - gap - length);
  for (const end of ends) values.add(end + gap);
  return [...values]
    .filter((v) => v >= -worldLimit && v <= worldLimit)
    .sort((a, b) => Math.abs(a - wanted) - Math.abs(b - wanted) || b - a);
}

export interface PlacementOptions {
  /** The margin to keep; `placementGap` unless given. */
  gap?: number;
  /** The area the writer sees: a free spot wholly inside it beats a nearer one that is not. */
  within?: CanvasBox;
}

function inside(x: number, y: number, size: Size, area: CanvasBox): boolean {
  return x >= area.x && y >= area.y && x + size.w <= area.x + area.w && y + size.h <= area.y + area.h;
}

/**
 * The centre for a new box of `size`: the wanted centre itself when the box
 * covers nothing there (given back as it is), else the nearest spot (by the
 * distance of the centres) where it covers no obstacle and keeps the gap from
 * each, wholly inside `within` when such a spot exists. Spots lie beside the
 * obstacles, so the box lines up with its neighbours. When no spot inside the
 * world is free (a board too full, a box larger than every gap), the wanted
 * centre is given back: the box goes where it was asked for.
 */
export function freeCentreNear(size: Size, centre: CanvasPoint, obstacles: readonly CanvasBox[], options: PlacementOptions = {}): CanvasPoint {
  const gap = options.gap ?? placementGap;
  const bound = (v: number) => Math.min(worldLimit, Math.max(-worldLimit, roundHalfUp(v)));
  const x0 = bound(centre.x - size.w / 2);
  const y0 = bound(centre.y - size.h / 2);
  if (isFree(x0, y0, size, obstacles, gap)) return centre;

  const sources = obstacles
    .map((box) => ({ box, d: distanceTo(box, centre) }))
    .sort((a, b) => a.d - b.d)
    .slice(0, candidateSources)
    .map(({ box }) => box);
  // The edges of the whole content too, so that a spot just outside everything is always among the candidates.
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const box of obstacles) {
    left = Math.min(left, box.x);
    top = Math.min(top, box.y);
    right = Math.max(right, box.x + box.w);
    bottom = Math.max(bottom, box.y + box.h);
  }
  const xs = axisCandidates(x0, size.w, [...sources.map((b) => b.x), left], [...sources.map((b) => b.x + b.w), right], gap);
  const ys = axisCandidates(y0, size.h, [...sources.map((b) => b.y), top], [...sources.map((b) => b.y + b.h), bottom], gap);

  const nearest = (allowed: (x: number, y: number) => boolean) => {
    let best: { x: number; y: number; d: number } | undefined;
    for (const x of xs) {
      const dx = Math.abs(x - x0);
      if (best && dx > best.d) break;
      for (const y of ys) {
        const d = Math.hypot(dx, y - y0);
        if (best && d >= best.d) break;
        if (allowed(x, y) && isFree(x, y, size, obstacles, gap)) {
          best = { x, y, d };
          break;
        }
      }
    }
    return best;
  };
  const area = options.within;
  const best = (area && nearest((x, y) => inside(x, y, size, area))) || nearest(() => true);
  return best ? { x: best.x + size.w / 2, y: best.y + size.h / 2 } : centre;
}
