// What the board's menus, bars and drops do to the workspace. Each action
// looks its module or frame up when it runs, so it acts on the workspace as
// it is then, and one whose item has gone changes nothing.

import { lastPathComponent } from '../../ai/pipelineSteps';
import { hostAdapter } from '../../host/hostAdapter';
import {
  boxCenter,
  bringToFront,
  clampModule,
  createFrame,
  defaultImageHeight,
  defaultImageWidth,
  defaultWorkspace,
  frameBox,
  freeCentreNear,
  layoutBoxes,
  placeImageModule,
  screenFrameHeight,
  screenFrameWidth,
  setModuleFrame,
  toggleFrameCollapsed,
  toggleModuleLock,
  type CanvasBox,
  type CanvasFrame,
  type CanvasModule,
  type CanvasPoint,
  type Workspace,
} from '../model/index';
import type { BoardController } from './controller';

export const canvasImagesDesktopOnly = '画布图片模块仅桌面端可用（浏览器模式没有本地文件路径）';

/** A file name that names a picture, by its extension in any case. */
export const imageFilePattern = /\.(png|jpe?g|gif|webp|bmp|svg|avif|ico)$/i;

/** The size "还原尺寸" gives back. */
export const resetModuleSize = Object.freeze({ w: 360, h: 260 });

/** The open dialog's answer; a dialog that fails says so and counts as no pick. */
async function pickImagePath(board: BoardController): Promise<string | null> {
  try {
    return await hostAdapter.pickImage();
  } catch (error) {
    board.notice(`打不开图片选择框：${error instanceof Error ? error.message : String(error)}`);
    return null;
  }
}

function withModule(workspace: Workspace, module: CanvasModule): Workspace {
  return { ...workspace, modules: bringToFront([...workspace.modules, module], module.id) };
}

/** A picture by its path, centred on the world point, in no frame (even when it lands in one) until it is dragged. */
export function addImageModule(board: BoardController, source: string, point: CanvasPoint): void {
  if (!hostAdapter.isDesktop) {
    board.notice(canvasImagesDesktopOnly);
    return;
  }
  const ws = board.workspace;
  board.send(withModule(ws, placeImageModule(ws.modules, source, point)));
}

/** The open dialog, then the picture centred in the frame's screen as one of its members. */
export async function addImageToFrame(board: BoardController, frameId: string): Promise<void> {
  if (!hostAdapter.isDesktop) {
    board.notice(canvasImagesDesktopOnly);
    return;
  }
  const path = await pickImagePath(board);
  if (!path) return;
  const ws = board.workspace;
  const frame = ws.frames.find((f) => f.id === frameId);
  if (!frame) return;
  const centre = { x: frame.x + frame.w / 2, y: frame.y + 15 + frame.h / 2 };
  const title = lastPathComponent(path) || '图片';
  board.send(withModule(ws, placeImageModule(ws.modules, path, centre, { frameId: frame.id, title })));
}

/**
 * Where an add that names no point puts a box of that size: the middle of the
 * view, or the free spot nearest it when something lies there (in view when
 * one is free). Null before the root exists.
 */
function spotInView(board: BoardController, size: { w: number; h: number }): { centre: CanvasPoint; moved: boolean; area: CanvasBox } | null {
  const area = board.camera.visibleWorld();
  if (!area) return null;
  const wanted = boxCenter(area);
  const { modules, frames } = board.workspace;
  const centre = freeCentreNear(size, wanted, layoutBoxes(modules, frames), { within: area });
  return { centre, moved: centre !== wanted, area };
}

/** A box put beside the view's content, out of sight, is brought into view: the writer sees what the add made. */
function showWhenOutOfView(board: BoardController, box: CanvasBox, area: CanvasBox): void {
  const inView = box.x >= area.x && box.y >= area.y && box.x + box.w <= area.x + area.w && box.y + box.h <= area.y + area.h;
  if (!inView) board.camera.centerView(box);
}

/** The open dialog, then the picture in the middle of the view, beside what lies there rather than over it. */
export async function addImageAtCentre(board: BoardController): Promise<void> {
  if (!hostAdapter.isDesktop) {
    board.notice(canvasImagesDesktopOnly);
    return;
  }
  const path = await pickImagePath(board);
  if (!path) return;
  const spot = spotInView(board, { w: defaultImageWidth, h: defaultImageHeight });
  if (!spot) return;
  addImageModule(board, path, spot.centre);
  const placed = board.workspace.modules.at(-1);
  if (spot.moved && placed) showWhenOutOfView(board, placed, spot.area);
}

const moduleById = (board: BoardController, id: string) => board.workspace.modules.find((m) => m.id === id);
const frameById = (board: BoardController, id: string) => board.workspace.frames.find((f) => f.id === id);

function mapModules(board: BoardController, change: (modules: CanvasModule[]) => CanvasModule[]): void {
  const ws = board.workspace;
  const modules = change(ws.modules);
  if (modules !== ws.modules) board.send({ ...ws, modules });
}

export function toggleLock(board: BoardController, id: string): void {
  mapModules(board, (modules) => toggleModuleLock(modules, id));
}

export function bringModuleToFront(board: BoardController, id: string): void {
  if (moduleById(board, id)) mapModules(board, (modules) => bringToFront(modules, id));
}

/** 360 × 260, locked modules included. */
export function resetSize(board: BoardController, id: string): void {
  if (!moduleById(board, id)) return;
  mapModules(board, (modules) => modules.map((m) => (m.id === id ? clampModule({ ...m, ...resetModuleSize }) : m)));
}

/** Into a frame, or out of every frame (undefined); the module does not move. */
export function setFrameOf(board: BoardController, id: string, frameId: string | undefined): void {
  if (!moduleById(board, id) || (frameId !== undefined && !frameById(board, frameId))) return;
  mapModules(board, (modules) => {
    let changed = false;
    const next = modules.map((m) => {
      if (m.id !== id) return m;
      const moved = setModuleFrame(m, frameId);
      if (moved !== m) changed = true;
      return moved;
    });
    return changed ? next : modules;
  });
}

/** Every member of the frame leaves it; nothing moves. */
export function releaseFrame(board: BoardController, frameId: string): void {
  mapModules(board, (modules) => {
    if (!modules.some((m) => m.frameId === frameId)) return modules;
    return modules.map((m) => (m.frameId === frameId ? setModuleFrame(m, undefined) : m));
  });
}

/** The default workbench replaces the layout; the camera and the notes stay. */
export function layDefaultLayout(board: BoardController): void {
  const ws = board.workspace;
  const { modules, frames, edges } = defaultWorkspace();
  const next = { ...ws, modules, frames, edges };
  board.send(next);
  board.props.onLayoutReplaced?.(ws, next);
}

/** Zoom to the selected module, else to the selected frame's box. */
export function zoomToCurrentSelection(board: BoardController): void {
  const selection = board.selection.effectiveSelection();
  if (!selection) return;
  if (selection.type === 'module') {
    const module = moduleById(board, selection.id);
    if (module) board.camera.zoomToSelection(module, module.id);
  } else {
    const frame = frameById(board, selection.id);
    if (frame) board.camera.zoomToSelection(frameBox(frame), frame.id);
  }
}

/** A frame centred on the point (the menu's: where the writer opened it). */
export function addFrameAt(board: BoardController, point: CanvasPoint): CanvasFrame {
  const ws = board.workspace;
  const frame = createFrame(ws.frames, point);
  board.send({ ...ws, frames: [...ws.frames, frame] });
  board.notice(`已新建「${frame.title}」，把模块拖进框里即成组`);
  return frame;
}

/**
 * The toolbar's and the palette's new frame: in the middle of the view when
 * that is free, else on the free spot nearest it, so that it neither hides
 * nor takes the presses of what is there.
 */
export function addFrameInView(board: BoardController): void {
  const spot = spotInView(board, { w: screenFrameWidth, h: screenFrameHeight });
  if (!spot) return;
  const frame = addFrameAt(board, spot.centre);
  if (spot.moved) showWhenOutOfView(board, frameBox(frame), spot.area);
}

export function toggleFrameCollapsedOf(board: BoardController, id: string): void {
  const ws = board.workspace;
  board.send({ ...ws, frames: toggleFrameCollapsed(ws.frames, id) });
}
