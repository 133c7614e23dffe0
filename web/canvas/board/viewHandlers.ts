// What the views report through: per module and per frame one set of
// callbacks, the right-click and edge handlers, and the module bodies. Each is
// kept per board and keeps its identity, so the memoised views keep theirs and
// skip their renders; each reads the board as it is when it is called.

import type { MouseEvent as ReactMouseEvent, ReactNode } from 'react';
import type { CanvasModule } from '../model/index';
import type { FrameViewProps } from '../views/FrameView';
import type { ModuleViewProps } from '../views/ModuleView';
import { toggleFrameCollapsedOf } from './boardActions';
import type { BoardController } from './controller';
import { canvasMenuItems, frameMenuItems, moduleMenuItems } from './menus';
import { removeEdge } from './removal';
import type { WorkspaceCanvasProps } from './types';

/** The callbacks a module view reports through, bound to one module id. */
export type ModuleHandlers = Required<
  Pick<ModuleViewProps, 'isPanGesture' | 'onPanStart' | 'onStartMove' | 'onSelect' | 'onEnter' | 'onFocus' | 'onStartResize'>
>;

/** The callbacks a frame view reports through, bound to one frame id. */
export type FrameHandlers = Pick<
  FrameViewProps,
  'isPanGesture' | 'onStartPan' | 'onSelectFrame' | 'onStartMove' | 'onStartResize' | 'onToggleCollapse'
>;

export interface BoardPointerHandlers {
  moduleMenu: (id: string) => (event: ReactMouseEvent) => void;
  frameMenu: (id: string) => (event: ReactMouseEvent) => void;
  canvasMenu: (event: ReactMouseEvent) => void;
  edgePress: (event: ReactMouseEvent) => void;
  edgeClick: (index: number, event: ReactMouseEvent) => void;
  edgeContextMenu: (index: number, event: ReactMouseEvent) => void;
}

interface CachedBody {
  module: CanvasModule;
  render: WorkspaceCanvasProps['renderModule'];
  inside: boolean;
  node: ReactNode;
}

interface BoardViews {
  modules: Map<string, ModuleHandlers>;
  frames: Map<string, FrameHandlers>;
  bodies: Map<string, CachedBody>;
  pointer: BoardPointerHandlers | undefined;
}

const perBoard = new WeakMap<BoardController, BoardViews>();

function viewsOf(board: BoardController): BoardViews {
  let views = perBoard.get(board);
  if (!views) {
    views = { modules: new Map(), frames: new Map(), bodies: new Map(), pointer: undefined };
    perBoard.set(board, views);
  }
  return views;
}

export function moduleHandlers(board: BoardController, id: string): ModuleHandlers {
  const cache = viewsOf(board).modules;
  let handlers = cache.get(id);
  if (!handlers) {
    const { pointer, selection, inside, camera } = board;
    handlers = {
      isPanGesture: (event) => pointer.isPanGesture(event),
      onPanStart: (event) => {
        selection.clearSelection();
        pointer.startInteraction(event, { kind: 'pan' });
      },
      onStartMove: (event) => pointer.startModuleDrag(event, id),
      onSelect: () => selection.selectModule(id),
      onEnter: () => inside.enterInside(id),
      onFocus: () => camera.focusModule(id),
      onStartResize: (event) => pointer.startInteraction(event, { kind: 'resize', id }),
    };
    cache.set(id, handlers);
  }
  return handlers;
}

export function frameHandlers(board: BoardController, id: string): FrameHandlers {
  const cache = viewsOf(board).frames;
  let handlers = cache.get(id);
  if (!handlers) {
    const { pointer, selection } = board;
    handlers = {
      isPanGesture: (event) => pointer.isPanGesture(event),
      onStartPan: (event) => pointer.startInteraction(event, { kind: 'pan' }),
      onSelectFrame: () => selection.selectFrame(id),
      onStartMove: (event) => pointer.startInteraction(event, { kind: 'frame-move', id }),
      onStartResize: (event) => pointer.startInteraction(event, { kind: 'frame-resize', id }),
      onToggleCollapse: () => toggleFrameCollapsedOf(board, id),
    };
    cache.set(id, handlers);
  }
  return handlers;
}

/** The module's body, rendered again only when the renderer, the record or its inside editing changed. */
export function moduleBody(board: BoardController, key: string, module: CanvasModule, inside: boolean): ReactNode {
  const bodies = viewsOf(board).bodies;
  const render = board.props.renderModule;
  const cached = bodies.get(key);
  if (cached && cached.module === module && cached.render === render && cached.inside === inside) return cached.node;
  const node = render(module, { inside });
  bodies.set(key, { module, render, inside, node });
  return node;
}

/** Forget bodies of modules no longer drawn. */
export function pruneModuleBodies(board: BoardController, keys: ReadonlySet<string>): void {
  const bodies = viewsOf(board).bodies;
  if (bodies.size <= keys.size) return;
  for (const key of bodies.keys()) if (!keys.has(key)) bodies.delete(key);
}

export function boardPointerHandlers(board: BoardController): BoardPointerHandlers {
  const views = viewsOf(board);
  if (views.pointer) return views.pointer;
  const moduleMenus = new Map<string, (event: ReactMouseEvent) => void>();
  const frameMenus = new Map<string, (event: ReactMouseEvent) => void>();
  const perId = (cache: Map<string, (event: ReactMouseEvent) => void>, open: (id: string, event: ReactMouseEvent) => void) => (id: string) => {
    let handler = cache.get(id);
    if (!handler) {
      handler = (event) => open(id, event);
      cache.set(id, handler);
    }
    return handler;
  };
  const menu = board.contextMenu;
  const handlers: BoardPointerHandlers = {
    moduleMenu: perId(moduleMenus, (id, event) => {
      const module = board.workspace.modules.find((m) => m.id === id);
      if (module) menu.openContextMenu(event, moduleMenuItems(board, module));
      else menu.openContextMenu(event, []);
    }),
    frameMenu: perId(frameMenus, (id, event) => {
      const frame = board.workspace.frames.find((f) => f.id === id);
      if (frame) menu.openContextMenu(event, frameMenuItems(board, frame));
      else menu.openContextMenu(event, []);
    }),
    canvasMenu: (event) => {
      const rect = board.rect();
      const p = rect ? { x: event.clientX - rect.left, y: event.clientY - rect.top } : { x: event.clientX, y: event.clientY };
      menu.openContextMenu(event, canvasMenuItems(board, p));
    },
    // The edge keeps its press (no pan, the selection stays) unless the press pans anyway.
    edgePress: (event) => {
      if (board.editing && !board.pointer.isPanGesture(event) && event.button !== 1) event.stopPropagation();
    },
    edgeClick: (index) => {
      if (!board.editing) return;
      const edge = board.workspace.edges[index];
      if (edge) board.camera.focusModule(edge.to);
    },
    edgeContextMenu: (index, event) => {
      event.preventDefault();
      event.stopPropagation();
      if (board.editing) removeEdge(board, index);
    },
  };
  views.pointer = handlers;
  return handlers;
}
