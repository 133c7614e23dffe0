// The minimap's frame of reference: which world box the picture shows, at what
// scale, and the mapping between world and picture points (and back, exactly).

import type { CanvasBox, CanvasCamera, CanvasPoint, ModuleKind, Viewport } from '../model/index';

export const minimapKindColors: Readonly<Record<ModuleKind, string>> = Object.freeze({
  editor: '#3b82f6',
  assets: '#10b981',
  ai: '#a855f7',
  notes: '#f59e0b',
  image: '#ec4899',
});

export const minimapWidth = 168;
export const minimapHeight = 116;
/** The content is scaled to fit this area, 16 px less than the picture each way. */
export const minimapContentWidth = 152;
export const minimapContentHeight = 100;
/** Where the box's centre is drawn: 8 px right of and below the picture's centre. */
export const minimapCentre: Readonly<CanvasPoint> = Object.freeze({ x: 92, y: 66 });

/** The world area the board shows. */
export function visibleWorldArea(view: CanvasCamera, viewport: Viewport): CanvasBox {
  return { x: -view.x / view.scale, y: -view.y / view.scale, w: viewport.w / view.scale, h: viewport.h / view.scale };
}

export interface MinimapReference {
  box: CanvasBox;
  s: number;
}

/** The smallest box holding the content and the visible area, and the scale that fits it. */
export function minimapReference(bounds: CanvasBox | null, visible: CanvasBox): MinimapReference {
  let box = visible;
  if (bounds) {
    const x = Math.min(bounds.x, visible.x);
    const y = Math.min(bounds.y, visible.y);
    const right = Math.max(bounds.x + bounds.w, visible.x + visible.w);
    const bottom = Math.max(bounds.y + bounds.h, visible.y + visible.h);
    box = { x, y, w: right - x, h: bottom - y };
  }
  const s = Math.min(minimapContentWidth / Math.max(1, box.w), minimapContentHeight / Math.max(1, box.h));
  return { box, s };
}

const usableScale = (s: number) => (Number.isFinite(s) && s > 0 ? s : 1);

/** A world point's place in the picture. */
export function worldToMinimap(box: CanvasBox, s: number, point: CanvasPoint): CanvasPoint {
  const k = usableScale(s);
  return {
    x: minimapCentre.x + (point.x - (box.x + box.w / 2)) * k,
    y: minimapCentre.y + (point.y - (box.y + box.h / 2)) * k,
  };
}

/** The world point under a pointer over the picture whose top-left corner is at (left, top) in the window. */
export function minimapPointToWorld(box: CanvasBox, s: number, left: number, top: number, pointerX: number, pointerY: number): CanvasPoint {
  const k = usableScale(s);
  return {
    x: box.x + box.w / 2 + (pointerX - left - minimapCentre.x) / k,
    y: box.y + box.h / 2 + (pointerY - top - minimapCentre.y) / k,
  };
}

/** The camera that brings a world point to the middle of the board at the same zoom. */
export function cameraCentredOn(view: CanvasCamera, viewport: Viewport, point: CanvasPoint): CanvasCamera {
  return { x: viewport.w / 2 - point.x * view.scale, y: viewport.h / 2 - point.y * view.scale, scale: view.scale };
}
