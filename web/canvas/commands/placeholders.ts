// A grid of empty image slots: inside a frame's screen area, or in an
// 800 × 620 area centred on what the board shows.

import {
  gridCells,
  placeImageModule,
  roundHalfUp,
  screenToWorld,
  type CanvasBox,
  type CanvasCamera,
  type CanvasFrame,
  type CanvasModule,
  type CanvasPoint,
} from '../model/index';

export const placeholderGap = 16;
export const placeholderCellWidth = 375;
export const placeholderMinSide = 160;
export const placeholderMinCellHeight = 120;
export const looseAreaWidth = 800;
export const looseAreaHeight = 620;

export interface WindowSize {
  w: number;
  h: number;
}

/** Room the shell's bars take above the board, left out of the window's height. */
const barsHeight = 80;

/**
 * The world point at the middle of what the board shows: the window point
 * (width / 2, (height − 80) / 2) under the camera. The App places images here.
 */
export function placementPoint(view: CanvasCamera, size: WindowSize): CanvasPoint {
  return screenToWorld(view, { x: size.w / 2, y: (size.h - barsHeight) / 2 });
}

export function windowInnerSize(): WindowSize {
  if (typeof window === 'undefined') return { w: 0, h: 0 };
  return { w: window.innerWidth, h: window.innerHeight };
}

/** A frame's screen area from its full stored height, also when it is collapsed. */
export function frameFillArea(frame: CanvasFrame): CanvasBox {
  return {
    x: frame.x + 20,
    y: frame.y + 50,
    w: Math.max(placeholderMinSide, frame.w - 40),
    h: Math.max(placeholderMinSide, frame.h - 70),
  };
}

export function looseFillArea(view: CanvasCamera, size: WindowSize): CanvasBox {
  const centre = placementPoint(view, size);
  return {
    x: roundHalfUp(centre.x - looseAreaWidth / 2),
    y: roundHalfUp(centre.y - looseAreaHeight / 2),
    w: looseAreaWidth,
    h: looseAreaHeight,
  };
}

/**
 * The cells for `count` slots: as many 375-wide columns as fit, rows counted
 * from the count as given (2.5 lays out like 3), cells never under 120 high.
 */
export function placeholderCells(count: number, area: CanvasBox): CanvasBox[] {
  const gap = placeholderGap;
  const cols = Math.max(1, Math.min(count, Math.floor((area.w + gap) / (placeholderCellWidth + gap))));
  const rows = Math.ceil(count / cols);
  const cellH = Math.max(placeholderMinCellHeight, Math.floor((area.h - gap * (rows - 1)) / rows));
  return gridCells(count, area, { gap, cols, cellW: placeholderCellWidth, cellH });
}

/** The new image modules, one per cell, numbered on from the image ids in use; not clamped. */
export function placeholderModules(
  modules: readonly CanvasModule[],
  cells: readonly CanvasBox[],
  slotName: string,
  frameId?: string,
): CanvasModule[] {
  const name = typeof slotName === 'string' ? slotName.trim() : '';
  const grown = [...modules];
  const made: CanvasModule[] = [];
  cells.forEach((cell, i) => {
    const title = name !== '' ? `${name} ${i + 1}` : `占位 ${i + 1}`;
    const centre = { x: cell.x + cell.w / 2, y: cell.y + cell.h / 2 };
    const placed = placeImageModule(grown, '', centre, { title, frameId });
    const module = { ...placed, x: cell.x, y: cell.y, w: cell.w, h: cell.h };
    grown.push(module);
    made.push(module);
  });
  return made;
}
