// The board's tools around the world layer: the corner bar, the dock, the
// starter cards and the context menu while editing, the presenter bar while
// presenting, and the float bars of the selected module or frame inside the
// world layer.

import { useEffect } from 'react';
import { presentIntervalMs } from '../keyframes/index';
import type { CanvasCamera } from '../model/index';
import { CanvasContextMenu } from '../views/CanvasContextMenu';
import { CanvasDock } from '../views/CanvasDock';
import { FrameFloatBar, ModuleFloatBar, floatingBarZ } from '../views/FloatingBar';
import { CanvasCornerBar, PresenterBar, StarterCards, StoredCanvasNotice } from '../views/overlays';
import { addImageToFrame, resetSize, toggleFrameCollapsedOf, toggleLock, zoomToCurrentSelection } from './boardActions';
import type { BoardController } from './controller';
import { toggleIndexPanel, toggleVersionsPanel } from './panels';
import { removeFrameById, removeModuleById } from './removal';
import { flipToggle } from './tools';

/** One autoplay timer while playing; a new one whenever playing or the number of keyframes changes. */
export function usePresentationAutoplay(board: BoardController, playing: boolean, count: number): void {
  useEffect(() => {
    if (!playing) return;
    const timer = setInterval(() => board.presentation.autoplayTick(), presentIntervalMs);
    return () => clearInterval(timer);
  }, [board, playing, count]);
}

/** The float bar of the selected module or frame, in the world layer. */
export function FloatBars({ board, camera }: { board: BoardController; camera: CanvasCamera }) {
  if (!board.editing || board.inside.insideModule()) return null;
  const selection = board.selection.effectiveSelection();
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
        onCenter={() => board.camera.focusModule(id)}
        onToggleLink={() => board.links.toggleLink(id)}
        onEnhanceImage={board.props.onEnhanceImage}
        onToggleLock={() => toggleLock(board, id)}
        onResetSize={() => resetSize(board, id)}
        onRemove={() => {
          removeModuleById(board, id);
          board.selection.clearSelection();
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
      onToggleCollapse={() => toggleFrameCollapsedOf(board, id)}
      onExportFrame={board.props.onExportFrame}
      onRemove={() => {
        removeFrameById(board, id);
        board.selection.clearSelection();
      }}
    />
  );
}

/** Everything laid over the canvas outside the world layer. */
export function BoardOverlays({ board, camera }: { board: BoardController; camera: CanvasCamera }) {
  const state = board.state;
  const presentation = state.presentation;
  if (presentation) {
    const keyframes = board.presentation.keyframes();
    return (
      <PresenterBar
        index={presentation.index}
        total={keyframes.length}
        title={keyframes[presentation.index]?.title ?? ''}
        playing={presentation.playing}
        onPrev={() => board.presentation.stepPresentation(-1)}
        onNext={() => board.presentation.stepPresentation(1)}
        onTogglePlay={() => board.presentation.togglePlay()}
        onExit={() => board.presentation.exitPresentation()}
      />
    );
  }
  const props = board.props;
  const inside = board.inside.insideModule();
  const selection = board.selection.effectiveSelection();
  const selectedModule = selection?.type === 'module' ? (board.workspace.modules.find((m) => m.id === selection.id) ?? null) : null;
  const menu = state.contextMenu;
  return (
    <>
      <CanvasCornerBar
        indexOpen={state.indexOpen}
        versionsOpen={state.versionsOpen}
        onToggleIndex={() => toggleIndexPanel(board)}
        onToggleVersions={() => toggleVersionsPanel(board)}
        onStartPresent={() => board.presentation.startPresentation(0)}
        selected={selectedModule}
        onEnhanceImage={props.onEnhanceImage}
      />
      {props.starters && !inside && <StarterCards {...props.starters} />}
      {props.storedNotice && <StoredCanvasNotice {...props.storedNotice} />}
      <CanvasDock
        scale={camera.scale}
        tool={state.tool}
        toggles={state.toggles}
        zen={props.zen === true}
        autoHide={state.autoHide}
        lastScale={state.lastScale}
        hasSelection={selection !== null}
        onTool={(tool) => board.update({ tool })}
        onZoomStep={(direction) => board.camera.zoomStepAtCentre(direction)}
        onZoomTo={(scale) => board.camera.zoomToScaleAtCentre(scale)}
        onZoomLast={() => {
          const last = board.state.lastScale;
          if (last !== null) board.camera.zoomToScaleAtCentre(last);
        }}
        onFit={() => board.camera.fit()}
        onToggle={(key) => flipToggle(board, key)}
        onZoomSelection={() => zoomToCurrentSelection(board)}
        onToggleAutoHide={() => board.update({ autoHide: !board.state.autoHide })}
        onToggleZen={props.onToggleZen}
      />
      {menu && <CanvasContextMenu x={menu.x} y={menu.y} items={menu.items} onClose={board.contextMenu.closeContextMenu} />}
    </>
  );
}
