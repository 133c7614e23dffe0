// The wheel over the board: a scrollable text inside a module scrolls first,
// to its end; then a sideways swipe pans and anything else zooms one step
// about the pointer.

import { isHorizontalWheel, panCamera, zoomStep, type CanvasCamera, type CanvasPoint } from '../model/index';

const scrollingOverflow = new Set(['auto', 'scroll', 'overlay']);

/**
 * The element itself or its nearest ancestor that can scroll in either
 * direction, stopping (with none) at the body or at the board's root.
 */
export function findScrollableAncestor(start: Element | null): Element | null {
  for (let el = start; el; el = el.parentElement) {
    if (el === el.ownerDocument.body || el.hasAttribute('data-canvas-root')) return null;
    const style = el.ownerDocument.defaultView?.getComputedStyle(el);
    if (!style) return null;
    if (scrollingOverflow.has(style.overflowY) && el.scrollHeight - el.clientHeight > 1) return el;
    if (scrollingOverflow.has(style.overflowX) && el.scrollWidth - el.clientWidth > 1) return el;
  }
  return null;
}

/** True while the element still has room to scroll in the wheel's main direction. */
export function canScrollFurther(el: Element, dx: number, dy: number): boolean {
  if (Math.abs(dy) >= Math.abs(dx)) {
    if (dy < 0) return el.scrollTop > 0;
    if (dy > 0) return el.scrollTop + el.clientHeight < el.scrollHeight - 1;
    return false;
  }
  if (dx < 0) return el.scrollLeft > 0;
  if (dx > 0) return el.scrollLeft + el.clientWidth < el.scrollWidth - 1;
  return false;
}

export type WheelOutcome = { kind: 'scroll' } | { kind: 'camera'; camera: CanvasCamera };

/** What one wheel event does; `point` is its canvas point. */
export function wheelOutcome(
  target: Element | null,
  wheel: { deltaX: number; deltaY: number },
  camera: CanvasCamera,
  point: CanvasPoint,
): WheelOutcome {
  const { deltaX: dx, deltaY: dy } = wheel;
  const scrollable = findScrollableAncestor(target);
  if (scrollable && canScrollFurther(scrollable, dx, dy)) return { kind: 'scroll' };
  if (isHorizontalWheel(dx, dy)) return { kind: 'camera', camera: panCamera(camera, dx, dy) };
  return { kind: 'camera', camera: zoomStep(camera, point, dy < 0 ? 1 : -1) };
}
