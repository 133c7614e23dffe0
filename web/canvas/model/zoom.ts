// Zoom and pan rules shared by the board and its dock. Every camera returned
// has passed through clampCamera.

import { zoomAbout, zoomAtPoint } from './camera';
import { clampCamera, clampScale, maxCanvasScale, roundHalfUp, type CanvasCamera, type CanvasPoint } from './records';

/** The preset scales of the dock's zoom menu, 25 % to 200 %. */
export const zoomLadder: readonly number[] = [0.25, 0.5, 0.75, 1, 1.5, 2];
export const zoomStepFactor = 1.15;
/** Dragging the zoom readout this far to the right doubles the scale. */
const dragDoublingDistance = 240;

/** Switches of the board's display; never stored, so every start has the defaults. */
export interface DisplayToggles {
  grid: boolean;
  snap: boolean;
  minimap: boolean;
  /** Nearest alignment lines during every drag, as a hint only. */
  guides: boolean;
}

export const defaultDisplayToggles: Readonly<DisplayToggles> = Object.freeze({ grid: true, snap: true, minimap: true, guides: false });

/** To a scale (clamped), keeping the world point under the screen point. */
export function zoomToScale(camera: CanvasCamera, point: CanvasPoint, scale: number): CanvasCamera {
  return zoomAbout(camera, point, clampScale(scale));
}

/** One step in for a direction above 0, else one step out. */
export function zoomStep(camera: CanvasCamera, point: CanvasPoint, direction: number): CanvasCamera {
  return zoomAtPoint(camera, point, direction > 0 ? zoomStepFactor : 1 / zoomStepFactor);
}

/**
 * Every 240 px to the right doubles the start scale, every 240 px to the left
 * halves it; a drag to the left never gives more than the start (from below
 * 25 % it keeps the start), a drag to the right never less.
 */
export function dragZoomScale(startScale: number, dx: number): number {
  if (typeof startScale !== 'number' || !Number.isFinite(startScale) || startScale <= 0) return 1;
  if (typeof dx !== 'number' || !Number.isFinite(dx)) return clampScale(startScale);
  const scale = clampScale(startScale * 2 ** (dx / dragDoublingDistance));
  if (dx < 0 && scale > startScale) return startScale;
  if (dx > 0 && scale < startScale) return startScale;
  return scale;
}

/** A wheel turn that pans instead of zooming: clearly more sideways than up or down. */
export function isHorizontalWheel(dx: number, dy: number): boolean {
  if (!Number.isFinite(dx) || !Number.isFinite(dy)) return false;
  return Math.abs(dx) >= 2 && Math.abs(dx) > Math.abs(dy);
}

/** The wheel's deltas as they come: scrolling right moves the world left. */
export function panCamera(camera: CanvasCamera, dx: number, dy: number): CanvasCamera {
  return clampCamera({ x: camera.x - dx, y: camera.y - dy, scale: camera.scale });
}

const percent = (scale: number) => roundHalfUp(scale * 100);

/** The scale as a percentage, unclamped; "100%" for a scale that is not a finite number above 0. */
export function formatZoom(scale: number): string {
  if (typeof scale !== 'number' || !Number.isFinite(scale) || scale <= 0) return '100%';
  return `${percent(scale)}%`;
}

/**
 * The ladder entry the scale shows as, or undefined between entries. Above
 * 200 % it counts as 200 %; below 25 % (zoom to selection) it is no entry,
 * so the menu never marks a scale that is not the one shown.
 */
export function ladderStepOf(scale: number): number | undefined {
  const p = percent(Number.isFinite(scale) ? Math.min(scale, maxCanvasScale) : 1);
  return zoomLadder.find((entry) => percent(entry) === p);
}
