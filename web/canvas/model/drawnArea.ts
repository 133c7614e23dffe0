// The part of the world the board draws: the view and a margin around it.
// The engine's cost of a drag step grows with every box it displays, seen or
// not, so modules wholly outside this area are kept but not displayed. The
// area is held while the view stays inside it (and it is not much larger than
// needed), so a pan or a zoom changes what is displayed only when it crosses
// the held edge, and most of its steps render no module view at all.

import type { CanvasBox, CanvasCamera } from './records';

/** What lies this far beyond the view (in parts of its size, on each side) is displayed too. */
export const drawnMargin = 0.25;

/** The world under a viewport of `w` × `h` screen px, grown by `margin` of its size on each side. */
export function worldInView(camera: CanvasCamera, viewport: { w: number; h: number }, margin = 0): CanvasBox {
  const w = viewport.w / camera.scale;
  const h = viewport.h / camera.scale;
  return { x: -camera.x / camera.scale - w * margin, y: -camera.y / camera.scale - h * margin, w: w * (1 + 2 * margin), h: h * (1 + 2 * margin) };
}

function within(inner: CanvasBox, outer: CanvasBox): boolean {
  return inner.x >= outer.x && inner.y >= outer.y && inner.x + inner.w <= outer.x + outer.w && inner.y + inner.h <= outer.y + outer.h;
}

/**
 * The area to draw for the view `camera` shows: `last` again while the view
 * lies wholly within it and it is at most twice the size a fresh one would
 * have (after a zoom in it would draw far more than the view needs); else the
 * view with its margin. Null (draw everything) while the viewport has no size
 * yet: an area taken from no size would hide every module.
 */
export function heldDrawnArea(last: CanvasBox | null, camera: CanvasCamera, viewport: { w: number; h: number }): CanvasBox | null {
  if (!(viewport.w > 0 && viewport.h > 0 && camera.scale > 0)) return null;
  const view = worldInView(camera, viewport);
  const fresh = worldInView(camera, viewport, drawnMargin);
  if (last && within(view, last) && last.w <= 2 * fresh.w && last.h <= 2 * fresh.h) return last;
  return fresh;
}

/** Whether a box shows any of the area: a box that only touches its edge does not. */
export function overlapsArea(box: CanvasBox, area: CanvasBox): boolean {
  return box.x < area.x + area.w && box.x + box.w > area.x && box.y < area.y + area.h && box.y + box.h > area.y;
}
