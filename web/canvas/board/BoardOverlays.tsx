// The board's tools around the world layer: the corner bar, the dock, the
// starter cards and the context menu while editing, the presenter bar while
// presenting, and the float bars of the selected module or frame inside the
// world layer. Also the handlers the views report right-clicks and edge
// clicks through, kept per board so the memoised views keep theirs.

import { useEffect, type MouseEvent as ReactMouseEvent } from 'react';
import { presentIntervalMs } from '../keyframes/index';
import { type CanvasCamera, type CanvasTool, type DisplayToggles } from '../model/index';
import { CanvasContextMenu } from '../views/CanvasContextMenu';
import { CanvasDock, type DisplayToggleKey } from '../views/CanvasDock';
import { FrameFloatBar, ModuleFloatBar, floatingBarZ } from '../views/FloatingBar';
import { CanvasCornerBar, PresenterBar, StarterCards } from '../views/overlays';
import { addImageToFrame, removeEdge, removeFrameById, removeModuleById, resetSize, toggleLock, zoomToCurrentSelection } from './boardActions';
import type { BoardController } from './controller';
import { toggleIndexPanel, toggleVersionsPanel } from './panels';
import { canvasMenuItems, frameMenuItems, moduleMenuItems } from './menus';

export interface BoardPointerHandlers {
  moduleMenu: (id: string) => (event: ReactMouseEvent) => void;
  frameMenu: (id: string) => (event: ReactMouseEvent) => void;
  canvasMenu: (event: ReactMouseEvent) => void;
  edgePress: (event: ReactMouseEvent) => void;
  edgeClick: (index: number, event: ReactMouseEvent) => void;
  edgeContextMenu: (index: number, event: ReactMouseEvent) => void;
}

const handlerCache = new WeakMap<BoardController, BoardPointerHandlers>();

export function boardPointerHandlers(board: BoardController): BoardPointerHandlers {
  const cached = handlerCache.get(board);
  if (cached) return cached;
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
  const handlers: BoardPointerHandlers = {
    moduleMenu: perId(moduleMenus, (id, event) => {
      const module = board.workspace.modules.find((m) => m.id === id);
      if (module) board.openContextMenu(event, moduleMenuItems(board, module));
      else board.openContextMenu(event, []);
    }),
    frameMenu: perId(frameMenus, (id, event) => {
      const frame = board.workspace.frames.find((f) => f.id === id);
      if (frame) board.openContextMenu(event, frameMenuItems(board, frame));
      else board.openContextMenu(event, []);
    }),
    canvasMenu: (event) => {
      const rect = board.rect();
      const p = rect ? { x: event.clientX - rect.left, y: event.clientY - rect.top } : { x: event.clientX, y: event.clientY };
      board.openContextMenu(event, canvasMenuItems(board, p));
    },
    // The edge keeps its press (no pan, the selection stays) unless the press pans anyway.
    edgePress: (event) => {
      if (board.editing && !board.isPanGesture(event) && event.button !== 1) event.stopPropagation();
    },
    edgeClick: (index) => {
      if (!board.editing) return;
      const edge = board.workspace.edges[index];
      if (edge) board.focusModule(edge.to);
    },
    edgeContextMenu: (index, event) => {
      event.preventDefault();
      event.stopPropagation();
      if (board.editing) removeEdge(board, index);
    },
  };
  handlerCache.set(board, handlers);
  return handlers;
}

/** One autoplay timer while playing; a new one whenever playing or the number of keyframes changes. */
export function usePresentationAutoplay(board: BoardController, playing: boolean, count: number): void {
  useEffect(() => {
    if (!playing) return;
    const timer = setInterval(() => board.autoplayTick(), presentIntervalMs);
    return () => clearInterval(timer);
  }, [board, playing, count]);
}

/** V, H, G, S, M and L: the keys the dock's tooltips name. */
export const toolKeys: Readonly<Record<string, { tool: CanvasTool } | { toggle: DisplayToggleKey }>> = Object.freeze({
  v: { tool: 'select' },
  h: { tool: 'hand' },
  g: { toggle: 'grid' },
  s: { toggle: 'snap' },
  m: { toggle: 'minimap' },
  l: { toggle: 'guides' },
});

export function flipToggle(board: BoardController, key: DisplayToggleKey): void {
  const toggles: DisplayToggles = { ...board.state.toggles, [key]: !board.state.toggles[key] };
  board.update({ toggles });
}

/** True when the key was one of them and has acted. */
export function toolKeyAction(board: BoardController, key: string): boolean {
  if (typeof key !== 'string' || key.length !== 1) return false;
  const lower = key.toLowerCase();
  if (!Object.prototype.hasOwnProperty.call(toolKeys, lower)) return false;
  const action = toolKeys[lower];
  if ('tool' in action) board.update({ tool: action.tool });
  else flipToggle(board, action.toggle);
  return true;
}

/** The float bar of the selected module or frame, in the world layer. */
export function FloatBars({ board, camera }: { board: BoardController; camera: CanvasCamera }) {
  if (!board.editing || board.insideModule()) return null;
  const selection = board.effectiveSelection();
  if (!selection) return null;
  const ws = board.workspace;
  const z = floatingBarZ(ws.modules);
  if (selection.type === 'module') {
    const module = ws.modules.find((m) => m.id === selection.id);
    if (!module) return null;
    const id = module.id;
    return (
      <ModuleFloatBar
        selected={module}
        scale={camera.scale}
        z={z}
        linking={board.state.linking}
        onCenter={() => board.focusModule(id)}
        onToggleLink={() => board.toggleLink(id)}
        onEnhanceImage={board.props.onEnhanceImage}
        onToggleLock={() => toggleLock(board, id)}
        onResetSize={() => resetSize(board, id)}
        onRemove={() => {
          removeModuleById(board, id);
          board.clearSelection();
        }}
      />
    );
  }
  const frame = ws.frames.find((f) => f.id === selection.id);
  if (!frame) return null;
  const id = frame.id;
  return (
    <FrameFloatBar
      frame={frame}
      scale={camera.scale}
      z={z}
      onAddImage={() => void addImageToFrame(board, id)}
      onToggleCollapse={() => board.toggleFrameCollapsed(id)}
      onExportFrame={board.props.onExportFrame}
      onRemove={() => {
        removeFrameById(board, id);
        board.clearSelection();
      }}
    />
  );
}

/** Everything laid over the canvas outside the world layer. */
export function BoardOverlays({ board, camera }: { board: BoardController; camera: CanvasCamera }) {
  const state = board.state;
  const presentation = state.presentation;
  if (presentation) {
    const keyframes = board.keyframes();
    return (
      <PresenterBar
        index={presentation.index}
        total={keyframes.length}
        title={keyframes[presentation.index]?.title ?? ''}
        playing={presentation.playing}
        onPrev={() => board.stepPresentation(-1)}
        onNext={() => board.stepPresentation(1)}
        onTogglePlay={() => board.togglePlay()}
        onExit={() => board.exitPresentation()}
      />
    );
  }
  const props = board.props;
  const inside = board.insideModule();
  const selection = board.effectiveSelection();
  const selectedModule = selection?.type === 'module' ? (board.workspace.modules.find((m) => m.id === selection.id) ?? null) : null;
  const menu = state.contextMenu;
  return (
    <>
      <CanvasCornerBar
        indexOpen={state.indexOpen}
        versionsOpen={state.versionsOpen}
        onToggleIndex={() => toggleIndexPanel(board)}
        onToggleVersions={() => toggleVersionsPanel(board)}
        onStartPresent={() => board.startPresentation(0)}
        selected={selectedModule}
        onEnhanceImage={props.onEnhanceImage}
      />
      {props.starters && !inside && <StarterCards {...props.starters} />}
      <CanvasDock
        scale={camera.scale}
        tool={state.tool}
        toggles={state.toggles}
        zen={props.zen === true}
        autoHide={state.autoHide}
        lastScale={state.lastScale}
        hasSelection={selection !== null}
        onTool={(tool) => board.update({ tool })}
        onZoomStep={(direction) => board.zoomStepAtCentre(direction)}
        onZoomTo={(scale) => board.zoomToScaleAtCentre(scale)}
        onZoomLast={() => {
          const last = board.state.lastScale;
          if (last !== null) board.zoomToScaleAtCentre(last);
        }}
        onFit={() => board.fit()}
        onToggle={(key) => flipToggle(board, key)}
        onZoomSelection={() => zoomToCurrentSelection(board)}
        onToggleAutoHide={() => board.update({ autoHide: !board.state.autoHide })}
        onToggleZen={props.onToggleZen}
      />
      {menu && <CanvasContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={board.closeContextMenu} />}
    </>
  );
}
