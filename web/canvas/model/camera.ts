// Camera arithmetic: screen to world, zoom about a point, fit everything,
// centre on a box. screen = world × scale + (camera x, camera y).

import { boxBounds, boxCenter, unionBox } from './geometry';
import { clampCamera, clampScale, maxCanvasScale, type CanvasBox, type CanvasCamera, type CanvasModule, type CanvasPoint } from './records';

/** The canvas element's size in screen px. */
export interface Viewport {
  w: number;
  h: number;
}

/** Margin of a fit: 32 px on every side. */
const fitMargin = 64;

export function screenToWorld(camera: CanvasCamera, point: CanvasPoint): CanvasPoint {
  return { x: (point.x - camera.x) / camera.scale, y: (point.y - camera.y) / camera.scale };
}

/**
 * Zoom by a factor, keeping the world point under the screen point where it
 * is. A zoom never goes against its own direction: below the smallest scale
 * (zoom to selection reaches 10 %) a step out keeps the camera rather than
 * jump back up to 25 %, and above the largest a step in keeps it too.
 */
export function zoomAtPoint(camera: CanvasCamera, point: CanvasPoint, factor: number): CanvasCamera {
  const s = clampScale(camera.scale * factor);
  if ((factor < 1 && s > camera.scale) || (factor > 1 && s < camera.scale)) return camera;
  return zoomAbout(camera, point, s);
}

/** The camera at scale s that keeps the world point under the screen point. */
export function zoomAbout(camera: CanvasCamera, point: CanvasPoint, s: number): CanvasCamera {
  const world = screenToWorld(camera, point);
  return clampCamera({ x: point.x - world.x * s, y: point.y - world.y * s, scale: s });
}

/**
 * Brings all content into view together with what is visible now, so it never
 * zooms in: with everything visible, each fit zooms out about the view centre.
 * The callers pass the frames' bounds as the extra box.
 */
export function fitAllCamera(
  modules: readonly CanvasModule[],
  camera: CanvasCamera,
  viewport: Viewport,
  extra?: CanvasBox,
): CanvasCamera {
  const content = unionBox(boxBounds(modules), extra);
  if (!content) return clampCamera(camera);
  const visible: CanvasBox = {
    x: -camera.x / camera.scale,
    y: -camera.y / camera.scale,
    w: viewport.w / camera.scale,
    h: viewport.h / camera.scale,
  };
  const fit = unionBox(content, visible) as CanvasBox;
  const s = clampScale(Math.min((viewport.w - fitMargin) / fit.w, (viewport.h - fitMargin) / fit.h));
  const centre = boxCenter(fit);
  return clampCamera({ x: viewport.w / 2 - centre.x * s, y: viewport.h / 2 - centre.y * s, scale: s });
}

/** The box's centre in the middle of the viewport at the given scale, which is used unclamped. */
export function centerCameraOnBox(box: CanvasBox, viewport: Viewport, scale: number): CanvasCamera {
  const centre = boxCenter(box);
  return { x: viewport.w / 2 - centre.x * scale, y: viewport.h / 2 - centre.y * scale, scale };
}

/** Zoom to a selection never enlarges past 100 %. */
export function capScaleAtOne(scale: number): number {
  if (typeof scale !== 'number' || !Number.isFinite(scale) || scale <= 0) return 1;
  return Math.min(scale, 1);
}

/** The smallest scale that a box is ever shown at; the largest is the canvas's own. */
export const boxCameraMinScale = 0.1;

/**
 * The camera that shows the whole box in the viewport, centred, with a margin
 * on every side (at least 80 px of room is kept). The scale may go below the
 * zoom floor, down to 0.1; a box without area puts its corner in the middle.
 */
export function cameraForBox(box: CanvasBox, viewport: Viewport, margin = 48): CanvasCamera {
  const bw = Math.abs(box.w);
  const bh = Math.abs(box.h);
  if (!(bw > 0) || !(bh > 0)) return { x: viewport.w / 2 - box.x, y: viewport.h / 2 - box.y, scale: 1 };
  const aw = Math.max(80, viewport.w - 2 * margin);
  const ah = Math.max(80, viewport.h - 2 * margin);
  const s = Math.min(maxCanvasScale, Math.max(boxCameraMinScale, Math.min(aw / bw, ah / bh)));
  return { x: viewport.w / 2 - (box.x + bw / 2) * s, y: viewport.h / 2 - (box.y + bh / 2) * s, scale: s };
}
