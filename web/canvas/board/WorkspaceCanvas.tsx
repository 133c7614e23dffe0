// The board of the publish mode: frames, links and modules drawn through the
// camera over the dot grid. It owns no lasting data: every edit and camera
// move leaves through onChange as a whole new workspace. Its own state
// (selection, interaction, inside-editing, panels) lives in the controller and
// starts afresh at every mount.
//
// Panning and zooming change one transform on the world layer and the root's
// background; the views get the same props as before, so none of them renders
// or touches the page again, until the view crosses the edge of the part of
// the world that is displayed (the view and a margin): then the views that
// come in or go out render once.

import { memo, useEffect, useLayoutEffect, useReducer, useRef, useState, type ReactElement, type ReactNode } from 'react';
import { keyedById, modulesHiddenByCollapse, overlapsArea, type CanvasBox, type CanvasFrame, type CanvasModule } from '../model/index';
import { wheelOutcome } from '../interaction/wheel';
import { canvasPoint } from '../interaction/interaction';
import { EdgesLayer } from '../views/EdgesLayer';
import { FrameView } from '../views/FrameView';
import { GuideLines } from '../views/GuideLines';
import { InsideBreadcrumb } from '../views/InsideBreadcrumb';
import { ModuleView, type ModuleMode } from '../views/ModuleView';
import { BoardController } from './controller';
import { considerRequests } from './requests';
import { pageRequestLedger } from './requestLedger';
import { sameSelection } from './boardState';
import { BoardIndexPanels, BoardMinimap } from './panels';
import { BoardOverlays, FloatBars, usePresentationAutoplay } from './BoardOverlays';
import { useBoardKeys } from './keys';
import { boardPointerHandlers, frameHandlers, moduleBody, moduleHandlers, pruneModuleBodies } from './viewHandlers';
import { onPageDragLeave, onPageDragOver, onPageDrop, useDesktopDrops } from './drops';
import { presentGlideEasing, presentGlideMs } from '../keyframes/index';
import type { CanvasSelection, WorkspaceCanvasProps } from './types';

export const gridCell = 24;
const presentTransition = `transform ${presentGlideMs}ms ${presentGlideEasing}`;

/** Modules a frame holds, by frame id: one pass, where each frame counting for itself would be frames × modules. */
export function frameMemberCounts(modules: readonly CanvasModule[]): Map<string, number> {
  const counts = new Map<string, number>();
  for (const module of modules) if (module.frameId !== undefined) counts.set(module.frameId, (counts.get(module.frameId) ?? 0) + 1);
  return counts;
}

interface ModuleLayerProps {
  board: BoardController;
  modules: CanvasModule[];
  frames: CanvasFrame[];
  renderModule: WorkspaceCanvasProps['renderModule'];
  linking: string | null;
  focusModuleId: string | null;
  selectedId: string | null;
  editing: boolean;
  insideId: string | null;
  /** What the board can show (the view and a margin, or what the presentation can show): modules wholly outside are not displayed. */
  shown: CanvasBox | null;
}

/** What a module's view was last drawn with: the same again gives the same element, which React skips outright. */
interface DrawnView {
  module: CanvasModule;
  frames: CanvasFrame[];
  linking: string | null;
  focusModuleId: string | null;
  selectedId: string | null;
  mode: ModuleMode;
  body: ReactNode;
  culled: boolean;
  element: ReactElement;
}

/** Module views per group: a step that moves one module leaves every other group as it was. */
const groupSize = 32;

/** A group's views, as one element: the same element again is passed over by React, its views unvisited. */
function ModuleGroup({ views }: { views: ReactElement[] }) {
  return <>{views}</>;
}

interface DrawnGroup {
  views: ReactElement[];
  element: ReactElement;
}

// The modules take none of the camera, so a pan or a zoom renders none of them
// again, but for those that come into or go out of the displayed area. A drag renders this list, and of its views only the moved one: the
// others keep their elements, so not even their props are compared, and the
// groups that hold none of the moved views keep theirs, so React does not
// walk them either.
//
// The views stand in the order of the module list, each stacked by its own z:
// for whole z that paints as the list sorted by z would (equal z: the later
// above), and a drag's bring-to-front changes one view's z, not its place, so
// no view moves between groups and none is mounted again. A module keeps its
// group while it is on the board (hidden in a folded frame too); new ones go
// to the last group.
const ModuleLayer = memo(function ModuleLayer({ board, modules, frames, linking, focusModuleId, selectedId, editing, insideId, shown }: ModuleLayerProps) {
  const hidden = modulesHiddenByCollapse(frames, modules);
  const views = useRef(new Map<string, DrawnView>());
  const groupOf = useRef(new Map<string, number>());
  const nextSlot = useRef(0);
  const drawnGroups = useRef<DrawnGroup[]>([]);
  const keys = new Set<string>();
  const members: ReactElement[][] = [];
  const modeOf = (id: string): ModuleMode => (!editing ? 'frozen' : insideId === null ? 'arrange' : id === insideId ? 'inside' : 'frozen');
  for (const { key, item: module } of keyedById(modules)) {
    keys.add(key);
    let group = groupOf.current.get(key);
    if (group === undefined) {
      group = Math.floor(nextSlot.current++ / groupSize);
      groupOf.current.set(key, group);
    }
    if (hidden.has(module.id)) continue;
    const mode = modeOf(module.id);
    const body = moduleBody(board, key, module, mode === 'inside');
    // The module the writer works on stays displayed wherever it is: it holds the focus or the press.
    const kept = module.id === selectedId || module.id === insideId || module.id === focusModuleId;
    const culled = shown !== null && !kept && !overlapsArea(module, shown);
    const last = views.current.get(key);
    let element: ReactElement;
    if (
      last &&
      last.module === module &&
      last.frames === frames &&
      last.linking === linking &&
      last.focusModuleId === focusModuleId &&
      last.selectedId === selectedId &&
      last.mode === mode &&
      last.body === body &&
      last.culled === culled
    ) {
      element = last.element;
    } else {
      element = (
        <ModuleView
          key={key}
          module={module}
          frames={frames}
          linking={linking}
          focusModuleId={focusModuleId}
          selectedId={selectedId}
          mode={mode}
          culled={culled}
          {...moduleHandlers(board, module.id)}
          onContextMenu={boardPointerHandlers(board).moduleMenu(module.id)}
        >
          {body}
        </ModuleView>
      );
      views.current.set(key, { module, frames, linking, focusModuleId, selectedId, mode, body, culled, element });
    }
    (members[group] ??= []).push(element);
  }
  pruneModuleBodies(board, keys);
  if (groupOf.current.size > keys.size) for (const key of groupOf.current.keys()) if (!keys.has(key)) groupOf.current.delete(key);
  if (views.current.size > keys.size) for (const key of views.current.keys()) if (!keys.has(key)) views.current.delete(key);
  if (groupOf.current.size === 0) nextSlot.current = 0;

  const groups: ReactElement[] = [];
  const drawn = drawnGroups.current;
  drawn.length = Math.min(drawn.length, members.length);
  members.forEach((list, index) => {
    const last = drawn[index];
    if (last && last.views.length === list.length && last.views.every((view, i) => view === list[i])) {
      groups.push(last.element);
      return;
    }
    const element = <ModuleGroup key={index} views={list} />;
    drawn[index] = { views: list, element };
    groups.push(element);
  });
  // In a box of their own, not straight in the world layer: each pan step
  // restyles the world layer, and the engine then works out again the style
  // of each of its children not displayed (it keeps none for them), which at
  // 1,000 modules cost a pan step about 20 ms. The box has no place, size or
  // stacking of its own, so the modules lie and stack as before.
  return <div data-canvas-modules="">{groups}</div>;
});

function useControllerFor(props: WorkspaceCanvasProps) {
  const [board] = useState(() => new BoardController());
  const [, rerender] = useReducer((n: number) => n + 1, 0);
  const root = useRef<HTMLDivElement | null>(null);
  board.sync(props, root, rerender);
  useEffect(() => () => board.dispose(), [board]);
  // What is displayed follows the board's size, which nothing else renders it again for.
  useEffect(() => {
    const el = root.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const observer = new ResizeObserver(() => rerender());
    observer.observe(el);
    return () => observer.disconnect();
  }, []);
  return { board, root };
}

export function WorkspaceCanvas(props: WorkspaceCanvasProps) {
  const { board, root } = useControllerFor(props);
  const { workspace } = props;
  const state = board.state;
  const editing = board.editing;
  const insideModule = board.inside.insideModule();
  const insideId = insideModule ? insideModule.id : null;
  const camera = board.presentation.displayCamera();
  const selection = board.selection.effectiveSelection();
  const selectedModuleId = selection?.type === 'module' ? selection.id : null;
  const selectedFrameId = selection?.type === 'frame' ? selection.id : null;
  const hotkeysEnabled = props.hotkeysEnabled !== false;
  const members = frameMemberCounts(workspace.modules);

  useBoardKeys(board, { editing, inside: insideId !== null, hotkeysEnabled });
  useDesktopDrops(board);
  usePresentationAutoplay(board, state.presentation?.playing === true, board.presentation.keyframes().length);
  const pointer = boardPointerHandlers(board);

  // At mount and after every change, the App hears the selection.
  const reported = useRef<{ value: CanvasSelection | null } | null>(null);
  useEffect(() => {
    if (reported.current && sameSelection(reported.current.value, selection)) return;
    reported.current = { value: selection };
    props.onSelectionChange?.(selection);
  });

  // The inside module went away: the editing ends with it.
  useEffect(() => {
    if (state.insideId !== null && insideId === null) board.inside.exitInside();
  });

  useEffect(() => {
    considerRequests(board, props.requestLedger ?? pageRequestLedger, {
      command: props.command,
      focus: props.focusRequest,
      preview: props.previewRequest,
    });
  }, [board, props.requestLedger, props.command, props.focusRequest, props.previewRequest]);

  useEffect(() => board.camera.noteDisplayCamera(camera), [board, camera.x, camera.y, camera.scale]);
  useEffect(() => board.camera.noteEditingScale(workspace.view.scale), [board, workspace.view.scale]);

  // React's own wheel listener is passive; the board must be able to keep the page from scrolling.
  useLayoutEffect(() => {
    const el = root.current;
    if (!el) return;
    const onWheel = (event: WheelEvent) => {
      if (board.presenting) return;
      const rect = el.getBoundingClientRect();
      const outcome = wheelOutcome(event.target as Element | null, event, board.workspace.view, canvasPoint(event, rect));
      if (outcome.kind === 'scroll') return;
      event.preventDefault();
      board.camera.setCamera(outcome.camera);
    };
    el.addEventListener('wheel', onWheel, { passive: false });
    return () => el.removeEventListener('wheel', onWheel);
  }, [board, root]);

  const grabbing = editing && (state.tool === 'hand' || state.spaceHeld);
  const cursor = !editing ? 'default' : grabbing ? (state.interaction === 'pan' ? 'grabbing' : 'grab') : undefined;
  const grid = state.toggles.grid;
  const insideFrame = insideModule?.frameId !== undefined ? workspace.frames.find((f) => f.id === insideModule.frameId) : undefined;

  return (
    <div
      ref={root}
      data-canvas-root=""
      data-board-editing={editing ? 'true' : 'false'}
      // Focusable from code only: where the focus goes when inside-editing ends.
      tabIndex={-1}
      className={`relative h-full min-h-0 w-full min-w-0 flex-1 overflow-hidden bg-surface-muted outline-none${grid ? ' canvas-grid' : ''}${
        editing && state.dropHighlight ? ' ring-2 ring-inset ring-accent' : ''
      }`}
      style={{
        cursor,
        backgroundSize: grid ? `${gridCell * camera.scale}px ${gridCell * camera.scale}px` : undefined,
        backgroundPosition: grid ? `${camera.x}px ${camera.y}px` : undefined,
      }}
      onMouseDown={(event) => board.pointer.pressEmptyCanvas(event)}
      onContextMenu={pointer.canvasMenu}
      onDragOver={(event) => onPageDragOver(board, event)}
      onDragLeave={() => onPageDragLeave(board)}
      onDrop={(event) => onPageDrop(board, event)}
    >
      <div
        data-canvas-world=""
        className={`absolute left-0 top-0${editing ? '' : ' pointer-events-none select-none'}`}
        style={{
          transformOrigin: '0 0',
          transform: `translate(${camera.x}px, ${camera.y}px) scale(${camera.scale})`,
          transition: !editing && state.gliding ? presentTransition : undefined,
          // One layer for the whole glide, not one that comes and goes with the camera-motion mark inside it.
          // Only while the camera moves: in its own layer the board repaints more for a module that moves in
          // it (a drag step at 1,000 modules took about 5 ms longer).
          willChange: state.cameraMotion || state.gliding || state.interaction === 'pan' ? 'transform' : undefined,
        }}
      >
        {keyedById(workspace.frames).map(({ key, item: frame }) => {
          const handlers = frameHandlers(board, frame.id);
          return (
            <FrameView
              key={key}
              frame={frame}
              memberCount={members.get(frame.id) ?? 0}
              selected={selectedFrameId === frame.id}
              editing={editing}
              {...handlers}
              onContextMenu={pointer.frameMenu(frame.id)}
            />
          );
        })}
        <GuideLines guides={state.guides} />
        <EdgesLayer
          edges={workspace.edges}
          modules={workspace.modules}
          onEdgePress={pointer.edgePress}
          onEdgeClick={pointer.edgeClick}
          onEdgeContextMenu={pointer.edgeContextMenu}
        />
        <ModuleLayer
          board={board}
          modules={workspace.modules}
          frames={workspace.frames}
          renderModule={props.renderModule}
          linking={state.linking}
          focusModuleId={state.focusModuleId}
          selectedId={selectedModuleId}
          editing={editing}
          insideId={insideId}
          shown={board.presentation.shownArea()}
        />
        <FloatBars board={board} camera={camera} />
      </div>
      {insideModule && (
        <InsideBreadcrumb frameTitle={insideFrame?.title} moduleTitle={insideModule.title} onExit={board.inside.exitInside} />
      )}
      <BoardIndexPanels board={board} workspace={workspace} />
      <BoardMinimap board={board} workspace={workspace} />
      <BoardOverlays board={board} camera={camera} />
    </div>
  );
}
