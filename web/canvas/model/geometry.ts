// Boxes in world px: centres and bounding boxes.

import type { CanvasBox, CanvasPoint } from './records';

export function boxCenter(box: CanvasBox): CanvasPoint {
  return { x: box.x + box.w / 2, y: box.y + box.h / 2 };
}

/** The smallest box holding them all; undefined for none. */
export function boxBounds(boxes: readonly CanvasBox[]): CanvasBox | undefined {
  if (boxes.length === 0) return undefined;
  let left = Infinity;
  let top = Infinity;
  let right = -Infinity;
  let bottom = -Infinity;
  for (const box of boxes) {
    if (box.x < left) left = box.x;
    if (box.y < top) top = box.y;
    if (box.x + box.w > right) right = box.x + box.w;
    if (box.y + box.h > bottom) bottom = box.y + box.h;
  }
  return { x: left, y: top, w: right - left, h: bottom - top };
}

export function unionBox(a: CanvasBox | undefined, b: CanvasBox | undefined): CanvasBox | undefined {
  if (!a) return b;
  if (!b) return a;
  return boxBounds([a, b]);
}

export function boxContains(box: CanvasBox, point: CanvasPoint): boolean {
  return point.x >= box.x && point.x <= box.x + box.w && point.y >= box.y && point.y <= box.y + box.h;
}
