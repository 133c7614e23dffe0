// Frames: phone-screen group boxes. A module belongs to a frame only through
// its frameId; nothing keeps it inside the frame's rectangle.

import { boxBounds, boxCenter, boxContains } from './geometry';
import { nextFrameId, numberedIdValue } from './ids';
import {
  clampFrame,
  collapsedFrameHeight,
  finiteOr,
  frameColors,
  minFrameHeight,
  minFrameWidth,
  roundHalfUp,
  screenFrameHeight,
  screenFrameWidth,
  type CanvasBox,
  type CanvasFrame,
  type CanvasModule,
  type CanvasPoint,
} from './records';
import { renameTitled } from './titles';

export const frameTitleLimit = 20;

export function isCollapsed(frame: CanvasFrame): boolean {
  return frame.collapsed === true;
}

/** The box drawn and hit-tested: 30 px high while collapsed. */
export function frameBox(frame: CanvasFrame): CanvasBox {
  return { x: frame.x, y: frame.y, w: frame.w, h: isCollapsed(frame) ? collapsedFrameHeight : frame.h };
}

export interface CreateFrameOptions {
  title?: string;
  w?: number;
  h?: number;
}

/** A new frame centred on a world point; returned, not added (the board appends it on top). */
export function createFrame(frames: readonly CanvasFrame[], centre: CanvasPoint, options: CreateFrameOptions = {}): CanvasFrame {
  const id = nextFrameId(frames);
  const n = numberedIdValue(id, 'frame-') ?? 1;
  const w = Math.max(minFrameWidth, roundHalfUp(finiteOr(options.w, screenFrameWidth)));
  const h = Math.max(minFrameHeight, roundHalfUp(finiteOr(options.h, screenFrameHeight)));
  const title = options.title?.trim();
  return clampFrame({
    id,
    title: title ? title : `画框 ${n}`,
    x: roundHalfUp(centre.x - w / 2),
    y: roundHalfUp(centre.y - h / 2),
    w,
    h,
    color: frameColors[(n - 1) % frameColors.length],
    collapsed: false,
  });
}

export function modulesInFrame(modules: readonly CanvasModule[], frameId: string): CanvasModule[] {
  return modules.filter((module) => module.frameId === frameId);
}

/** The topmost frame (latest in the list) whose box holds the point, edges included. */
export function frameAtPoint(frames: readonly CanvasFrame[], point: CanvasPoint): CanvasFrame | undefined {
  for (let i = frames.length - 1; i >= 0; i--) {
    if (boxContains(frameBox(frames[i]), point)) return frames[i];
  }
  return undefined;
}

/** The module itself when nothing changes; an empty or missing id takes it out of its frame. */
export function setModuleFrame(module: CanvasModule, frameId: string | undefined): CanvasModule {
  const wanted = frameId ? frameId : undefined;
  if (module.frameId === wanted) return module;
  const { frameId: _old, locked, ...rest } = module;
  const moved: CanvasModule = wanted === undefined ? rest : { ...rest, frameId: wanted };
  if (locked !== undefined) moved.locked = locked;
  return moved;
}

/** After a drag: the frame under the module's centre owns it now; the input list when that is no change. */
export function reassignModuleFrame(modules: CanvasModule[], frames: readonly CanvasFrame[], id: string): CanvasModule[] {
  const first = modules.find((module) => module.id === id);
  if (!first) return modules;
  const found = frameAtPoint(frames, boxCenter(first));
  if (found?.id === first.frameId) return modules;
  return modules.map((module) => (module.id === id ? setModuleFrame(module, found?.id) : module));
}

/**
 * The frame to x, y (clamped, which also widens it to the edit minimum), its
 * modules carried by the distance it actually moved. Both lists are new.
 */
export function moveFrame(
  frames: CanvasFrame[],
  modules: CanvasModule[],
  id: string,
  x: number,
  y: number,
): { frames: CanvasFrame[]; modules: CanvasModule[] } {
  const first = frames.find((frame) => frame.id === id);
  if (!first) return { frames: [...frames], modules: [...modules] };
  const moved = clampFrame({ ...first, x, y });
  const dx = moved.x - first.x;
  const dy = moved.y - first.y;
  const nextFrames = frames.map((frame) => (frame.id === id ? moved : frame));
  if (dx === 0 && dy === 0) return { frames: nextFrames, modules: [...modules] };
  // The carried modules are not bounded: a frame near the limit may take them past it.
  const nextModules = modules.map((module) =>
    module.frameId === id ? { ...module, x: roundHalfUp(module.x + dx), y: roundHalfUp(module.y + dy) } : module,
  );
  return { frames: nextFrames, modules: nextModules };
}

export function resizeFrame(frames: CanvasFrame[], id: string, size: { w: number; h: number }): CanvasFrame[] {
  return frames.map((frame) => (frame.id === id ? clampFrame({ ...frame, w: size.w, h: size.h }) : frame));
}

export function toggleFrameCollapsed(frames: CanvasFrame[], id: string): CanvasFrame[] {
  return frames.map((frame) => (frame.id === id ? { ...frame, collapsed: !isCollapsed(frame) } : frame));
}

export function renameFrame(frames: CanvasFrame[], id: string, text: string): CanvasFrame[] {
  return renameTitled(frames, id, text, frameTitleLimit);
}

/** Without the frame; its modules stay where they are, without a frameId. */
export function removeFrame(
  frames: CanvasFrame[],
  modules: CanvasModule[],
  id: string,
): { frames: CanvasFrame[]; modules: CanvasModule[] } {
  return {
    frames: frames.filter((frame) => frame.id !== id),
    modules: modules.map((module) => (module.frameId === id ? setModuleFrame(module, undefined) : module)),
  };
}

export function framesBounds(frames: readonly CanvasFrame[]): CanvasBox | undefined {
  return boxBounds(frames.map(frameBox));
}

/** Ids of the modules whose frame is collapsed; the views draw none of them. */
export function modulesHiddenByCollapse(frames: readonly CanvasFrame[], modules: readonly CanvasModule[]): Set<string> {
  const hidden = new Set<string>();
  const collapsed = new Set(frames.filter(isCollapsed).map((frame) => frame.id));
  if (collapsed.size === 0) return hidden;
  for (const module of modules) if (module.frameId !== undefined && collapsed.has(module.frameId)) hidden.add(module.id);
  return hidden;
}
