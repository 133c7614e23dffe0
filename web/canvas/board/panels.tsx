// The board's panels: the content index and the versions panel (they open at
// one place below the corner bar, at most one at a time) and the minimap. The
// board mounts them at their places; what they report goes through the
// controller as the board's own edits do.

import { useEffect, useMemo, useReducer, useRef } from 'react';
import {
  boxBounds,
  frameBox,
  framesBounds,
  maxVersions,
  modulesHiddenByCollapse,
  renameFrame,
  renameModule,
  unionBox,
  zoomPercentLabel,
  type CanvasFrame,
  type CanvasModule,
  type CanvasPoint,
  type Workspace,
} from '../model/index';
import { ContentIndex } from '../panels/ContentIndex';
import { Minimap } from '../panels/Minimap';
import { VersionsPanel } from '../panels/VersionsPanel';
import { cameraCentredOn } from '../panels/minimapGeometry';
import { registerBoard } from './automation';
import { toggleFrameCollapsedOf } from './boardActions';
import type { BoardController } from './controller';
import { deleteCanvasVersion, renameCanvasVersion, restoreCanvasVersion, saveCanvasVersion } from './versionActions';

/** The corner bar's toggles and the commands: opening one panel closes the other. */
export function toggleIndexPanel(board: BoardController): void {
  board.update({ versionsOpen: false, indexOpen: !board.state.indexOpen });
}

export function toggleVersionsPanel(board: BoardController): void {
  board.update({ indexOpen: false, versionsOpen: !board.state.versionsOpen });
}

export function renameBoardModule(board: BoardController, id: string, text: string): void {
  const ws = board.workspace;
  const modules = renameModule(ws.modules, id, text);
  if (modules !== ws.modules) board.send({ ...ws, modules });
}

export function renameBoardFrame(board: BoardController, id: string, text: string): void {
  const ws = board.workspace;
  const frames = renameFrame(ws.frames, id, text);
  if (frames !== ws.frames) board.send({ ...ws, frames });
}

/** The minimap's jump: the point to the middle of the board, the zoom kept. */
export function jumpBoardTo(board: BoardController, point: CanvasPoint): void {
  const view = board.workspace.view;
  board.camera.setCamera(cameraCentredOn(view, board.viewport(), point));
}

interface LayoutLists {
  modules: CanvasModule[];
  frames: CanvasFrame[];
}

/**
 * The layout a panel lists or pictures. While a module or a frame is dragged
 * or resized it stays as the drag found it, and the panel catches up at the
 * release: drawing every module of the list again at every pointer step would
 * make a drag's step cost grow with the board, not with what moved.
 */
function useLayoutHeldDuringDrag(board: BoardController, workspace: Workspace): LayoutLists {
  const held = useRef<LayoutLists | null>(null);
  const dragging = board.state.interaction !== 'none' && board.state.interaction !== 'pan';
  if (!dragging || held.current === null) held.current = { modules: workspace.modules, frames: workspace.frames };
  return held.current;
}

export function BoardIndexPanels({ board, workspace }: { board: BoardController; workspace: Workspace }) {
  useEffect(() => registerBoard(board), [board]);
  const listed = useLayoutHeldDuringDrag(board, workspace);
  const { indexOpen, versionsOpen } = board.state;
  if (!board.editing) return null;
  const props = board.props;
  return (
    <>
      {indexOpen && (
        <ContentIndex
          modules={listed.modules}
          frames={listed.frames}
          onJumpModule={(module: CanvasModule) => board.camera.focusBox(module, module.id)}
          onJumpFrame={(frame: CanvasFrame) => board.camera.focusBox(frameBox(frame), frame.id)}
          onRenameModule={(id, text) => renameBoardModule(board, id, text)}
          onRenameFrame={(id, text) => renameBoardFrame(board, id, text)}
          onToggleCollapse={(id) => toggleFrameCollapsedOf(board, id)}
          onClose={() => board.update({ indexOpen: false })}
        />
      )}
      {versionsOpen && (
        <VersionsPanel
          versions={props.versions ?? []}
          limit={maxVersions}
          currentLabel={zoomPercentLabel(workspace.view)}
          onCapture={(title) => saveCanvasVersion(board, title)}
          onRestore={(version, mode) => restoreCanvasVersion(board, version, mode)}
          onDelete={(id) => deleteCanvasVersion(board, id)}
          onRename={(id, text) => renameCanvasVersion(board, id, text)}
          onSaveTemplate={
            props.onSaveTemplate
              ? () => {
                  board.props.onSaveTemplate?.();
                  board.update({ versionsOpen: false });
                }
              : undefined
          }
          onOpenTemplates={
            props.onOpenTemplates
              ? () => {
                  board.props.onOpenTemplates?.();
                  board.update({ versionsOpen: false });
                }
              : undefined
          }
          onClose={() => board.update({ versionsOpen: false })}
        />
      )}
    </>
  );
}

/** Shown while editing with the minimap switch on. */
export function BoardMinimap({ board, workspace }: { board: BoardController; workspace: Workspace }) {
  const { modules, frames } = useLayoutHeldDuringDrag(board, workspace);
  const drawn = useMemo(() => {
    const hidden = modulesHiddenByCollapse(frames, modules);
    return modules.filter((m) => !hidden.has(m.id)).sort((a, b) => a.z - b.z);
  }, [modules, frames]);
  const bounds = useMemo(() => unionBox(boxBounds(modules), framesBounds(frames)) ?? null, [modules, frames]);
  // The board reads its size while it renders; when the row around it changes
  // (the inspector opens or closes) nothing else renders it again.
  const [, resized] = useReducer((n: number) => n + 1, 0);
  useEffect(() => {
    const el = board.root.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => resized());
    observer.observe(el);
    return () => observer.disconnect();
  }, [board]);
  if (!board.editing || !board.state.toggles.minimap) return null;
  const { w, h } = board.viewport();
  return (
    <Minimap
      modules={drawn}
      frames={frames}
      view={workspace.view}
      frame={{ x: 0, y: 0, w, h }}
      bounds={bounds}
      onJump={(point) => jumpBoardTo(board, point)}
    />
  );
}
