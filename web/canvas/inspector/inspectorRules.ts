// What the inspector computes: the count field's reading, the arrange group's
// operations over a frame's members, the overview's counts.

import {
  alignModules,
  arrangeInGrid,
  clampModule,
  distributeModules,
  type AlignMode,
  type ArrangeAxis,
  type CanvasFrame,
  type CanvasModule,
  type Workspace,
} from '../model/index';

export const placeholderCountMin = 1;
export const placeholderCountMax = 12;

/** The count field's text as a count: empty, 0 or not a number count as 1; then 1..12, not rounded. */
export function readPlaceholderCount(text: string): number {
  const value = text.trim() === '' ? Number.NaN : Number(text);
  const n = Number.isFinite(value) && value !== 0 ? value : 1;
  return Math.min(placeholderCountMax, Math.max(placeholderCountMin, n));
}

export type ArrangeAction = { kind: 'align'; mode: AlignMode } | { kind: 'distribute'; axis: ArrangeAxis } | { kind: 'grid' };

/** The frame's inner area the grid fills; rows that do not fit run on below. */
export function frameGridArea(frame: CanvasFrame) {
  return { x: frame.x + 20, y: frame.y + 50, w: frame.w - 40, h: Math.max(120, frame.h - 70) };
}

/**
 * The members moved by one button of the arrange group; locks are not
 * consulted. The grid's notice is returned for the status line.
 */
export function arrangeFrameModules(modules: CanvasModule[], frame: CanvasFrame, ids: readonly string[], action: ArrangeAction): { modules: CanvasModule[]; notice?: string } {
  if (action.kind === 'align') return { modules: alignModules(modules, ids, action.mode) };
  if (action.kind === 'distribute') return { modules: distributeModules(modules, ids, action.axis) };
  return { modules: arrangeInGrid(modules, ids, frameGridArea(frame), { gap: 16 }), notice: `已把 ${ids.length} 个模块按网格重排` };
}

/** The first record with the id replaced; the list itself when the record is the same. */
export function replaceModule(modules: CanvasModule[], id: string, change: (module: CanvasModule) => CanvasModule): CanvasModule[] {
  const index = modules.findIndex((m) => m.id === id);
  if (index < 0) return modules;
  const next = change(modules[index]);
  if (next === modules[index]) return modules;
  const copy = modules.slice();
  copy[index] = next;
  return copy;
}

export const resetModuleWidth = 360;
export const resetModuleHeight = 260;

export function resetModuleSize(module: CanvasModule): CanvasModule {
  return clampModule({ ...module, w: resetModuleWidth, h: resetModuleHeight });
}

const isEmptySlot = (module: CanvasModule) => module.kind === 'image' && !(typeof module.src === 'string' && module.src !== '');

export interface CanvasOverviewCounts {
  modules: number;
  frames: number;
  images: number;
  emptySlots: number;
  /** UTF-16 code units of the notes without surrounding white space. */
  notesLength: number;
}

export function overviewCounts(workspace: Workspace): CanvasOverviewCounts {
  const images = workspace.modules.filter((m) => m.kind === 'image');
  return {
    modules: workspace.modules.length,
    frames: workspace.frames.length,
    images: images.length,
    emptySlots: images.filter(isEmptySlot).length,
    notesLength: (workspace.notes ?? '').trim().length,
  };
}
