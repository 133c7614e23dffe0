// Align, distribute and grid-arrange a set of modules, and the arrow-key nudge
// of the selection. The set is given by ids and taken in module-list order;
// every other module comes back as the same record, and a change that moves
// nothing returns the input list itself.

import { moveFrame } from './frames';
import { boxBounds } from './geometry';
import { moveModule } from './modules';
import { clampModule, roundHalfUp, type CanvasBox, type CanvasFrame, type CanvasModule } from './records';

export type AlignMode = 'left' | 'right' | 'hcenter' | 'top' | 'bottom' | 'vcenter';
export type ArrangeAxis = 'x' | 'y';

export interface GridOptions {
  gap?: number;
  cellW?: number;
  cellH?: number;
  cols?: number;
}

export interface NudgeDelta {
  dx: number;
  dy: number;
}

export interface NudgeSelection {
  moduleId?: string;
  frameId?: string;
}

export interface NudgeLists {
  modules: CanvasModule[];
  frames: CanvasFrame[];
}

function selected(modules: readonly CanvasModule[], ids: readonly string[]): CanvasModule[] {
  const wanted = new Set(ids);
  return modules.filter((module) => wanted.has(module.id));
}

const sameBox = (a: CanvasModule, b: CanvasModule) => a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h;

/** The list with the given records replaced; a replacement that changes nothing keeps the record, and the list. */
function replaced(modules: CanvasModule[], replacements: Map<CanvasModule, CanvasModule>): CanvasModule[] {
  let changed = false;
  const result = modules.map((module) => {
    const next = replacements.get(module);
    if (!next || sameBox(next, module)) return module;
    changed = true;
    return next;
  });
  return changed ? result : modules;
}

/** Locks are not consulted and nothing is clamped: aligned modules may leave the world's range. */
export function alignModules(modules: CanvasModule[], ids: readonly string[], mode: AlignMode): CanvasModule[] {
  const chosen = selected(modules, ids);
  if (chosen.length < 2) return modules;
  const box = boxBounds(chosen) as CanvasBox;
  const replacements = new Map<CanvasModule, CanvasModule>();
  for (const module of chosen) {
    let { x, y } = module;
    if (mode === 'left') x = box.x;
    else if (mode === 'right') x = box.x + box.w - module.w;
    else if (mode === 'hcenter') x = roundHalfUp(box.x + (box.w - module.w) / 2);
    else if (mode === 'top') y = box.y;
    else if (mode === 'bottom') y = box.y + box.h - module.h;
    else y = roundHalfUp(box.y + (box.h - module.h) / 2);
    replacements.set(module, { ...module, x, y });
  }
  return replaced(modules, replacements);
}

/**
 * Equal gaps between neighbours along the axis, the first and last staying
 * put; the gap is negative when the modules are longer than their span.
 * Positions are rounded from the exact cursor, so rounding does not add up.
 */
export function distributeModules(modules: CanvasModule[], ids: readonly string[], axis: ArrangeAxis): CanvasModule[] {
  const chosen = selected(modules, ids);
  if (chosen.length < 3) return modules;
  const pos = (m: CanvasModule) => (axis === 'x' ? m.x : m.y);
  const size = (m: CanvasModule) => (axis === 'x' ? m.w : m.h);
  // Array sort is stable: full ties keep module-list order.
  const sorted = [...chosen].sort((a, b) => pos(a) - pos(b) || size(a) - size(b));
  const first = sorted[0];
  const last = sorted[sorted.length - 1];
  const total = sorted.reduce((sum, m) => sum + size(m), 0);
  const gap = (pos(last) + size(last) - pos(first) - total) / (sorted.length - 1);
  const replacements = new Map<CanvasModule, CanvasModule>();
  let cursor = pos(first);
  for (const module of sorted) {
    const at = roundHalfUp(cursor);
    replacements.set(module, axis === 'x' ? { ...module, x: at } : { ...module, y: at });
    cursor += size(module) + gap;
  }
  return replaced(modules, replacements);
}

/** n cells row by row in the area; the rows run on downwards as far as n needs. */
export function gridCells(count: number, area: CanvasBox, options: GridOptions = {}): CanvasBox[] {
  const n = Math.max(0, Math.floor(count));
  if (!(n > 0)) return [];
  const gap = Math.max(0, options.gap !== undefined ? options.gap : 16);
  const cellW = Math.max(1, roundHalfUp(options.cellW !== undefined ? options.cellW : 375));
  const cellH = Math.max(1, roundHalfUp(options.cellH !== undefined ? options.cellH : roundHalfUp(cellW * 0.75)));
  const fitting = Math.max(1, Math.floor((area.w + gap) / (cellW + gap)));
  const cols = Math.max(1, Math.min(n, options.cols !== undefined ? Math.floor(options.cols) : fitting));
  const cells: CanvasBox[] = [];
  for (let i = 0; i < n; i++) {
    const column = i % cols;
    const row = Math.floor(i / cols);
    cells.push({
      x: roundHalfUp(area.x + column * (cellW + gap)),
      y: roundHalfUp(area.y + row * (cellH + gap)),
      w: cellW,
      h: cellH,
    });
  }
  return cells;
}

/**
 * The modules, top to bottom then left to right, at the top-left corners of
 * grid cells as large as the largest of them; each keeps its size and is
 * clamped. Locks are not consulted.
 */
export function arrangeInGrid(modules: CanvasModule[], ids: readonly string[], area: CanvasBox, options: GridOptions = {}): CanvasModule[] {
  const chosen = selected(modules, ids);
  if (chosen.length === 0) return modules;
  const cellW = options.cellW !== undefined ? options.cellW : Math.max(...chosen.map((m) => m.w));
  const cellH = options.cellH !== undefined ? options.cellH : Math.max(...chosen.map((m) => m.h));
  const ordered = [...chosen].sort((a, b) => a.y - b.y || a.x - b.x);
  const cells = gridCells(ordered.length, area, { ...options, cellW, cellH });
  const replacements = new Map<CanvasModule, CanvasModule>();
  ordered.forEach((module, i) => {
    replacements.set(module, clampModule({ ...module, x: cells[i].x, y: cells[i].y }));
  });
  return replaced(modules, replacements);
}

/** 1 px per arrow key, 10 with Shift; undefined for any other key. */
export function arrowNudge(key: string, shift: boolean): NudgeDelta | undefined {
  const step = shift ? 10 : 1;
  if (key === 'ArrowLeft') return { dx: -step, dy: 0 };
  if (key === 'ArrowRight') return { dx: step, dy: 0 };
  if (key === 'ArrowUp') return { dx: 0, dy: -step };
  if (key === 'ArrowDown') return { dx: 0, dy: step };
  return undefined;
}

/**
 * A selected frame moves first, carrying its modules (locked ones too); only
 * without one does the selected module move (a locked one refuses). When
 * nothing moves, the given lists come back, so the board leaves the key alone.
 */
export function nudgeSelection(lists: NudgeLists, selection: NudgeSelection, delta: NudgeDelta): NudgeLists {
  if (delta.dx === 0 && delta.dy === 0) return lists;
  const frame = selection.frameId !== undefined ? lists.frames.find((f) => f.id === selection.frameId) : undefined;
  if (frame) {
    const moved = moveFrame(lists.frames, lists.modules, frame.id, frame.x + delta.dx, frame.y + delta.dy);
    const after = moved.frames.find((f) => f.id === frame.id) as CanvasFrame;
    return after.x === frame.x && after.y === frame.y ? lists : moved;
  }
  const module = selection.moduleId !== undefined ? lists.modules.find((m) => m.id === selection.moduleId) : undefined;
  if (module) {
    const modules = moveModule(lists.modules, module.id, module.x + delta.dx, module.y + delta.dy);
    const after = modules.find((m) => m.id === module.id) as CanvasModule;
    return after.x === module.x && after.y === module.y ? lists : { modules, frames: lists.frames };
  }
  return lists;
}
