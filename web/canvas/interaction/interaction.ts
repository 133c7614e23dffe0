// The board's pointer interactions as data, and what one pointer step and the
// release do to the workspace. Pure: the board feeds in the latest workspace
// and sends out what comes back.

import {
  buildSnapIndex,
  clampModule,
  indexedSnapStep,
  moveFrame,
  reassignModuleFrame,
  resizeFrame,
  resizeModule,
  type CanvasPoint,
  type CanvasModule,
  type DisplayToggles,
  type SnapGuides,
  type SnapIndex,
  type Workspace,
} from '../model/index';

interface Size {
  w: number;
  h: number;
}

/** One at a time; `start` is the press's canvas point, `origin` what it grabbed as it was then. */
export type CanvasInteraction =
  | { kind: 'none' }
  | { kind: 'pan'; start: CanvasPoint; origin: CanvasPoint }
  | { kind: 'move'; id: string; start: CanvasPoint; origin: CanvasPoint }
  | { kind: 'resize'; id: string; start: CanvasPoint; origin: Size }
  | { kind: 'frame-move'; id: string; start: CanvasPoint; origin: CanvasPoint }
  | { kind: 'frame-resize'; id: string; start: CanvasPoint; origin: Size };

export type InteractionKind = CanvasInteraction['kind'];

export const noInteraction: CanvasInteraction = Object.freeze({ kind: 'none' });

/** A pointer position relative to the board root's top-left corner. */
export function canvasPoint(event: { clientX: number; clientY: number }, rect: { left: number; top: number }): CanvasPoint {
  return { x: event.clientX - rect.left, y: event.clientY - rect.top };
}

export interface StepResult {
  /** The same workspace when the step changes nothing. */
  workspace: Workspace;
  /** Set by module moves only. */
  guides?: SnapGuides;
}

/**
 * What a module drag prepares at its first step: the lines of the modules that
 * stay (buildSnapIndex), and where the dragged id stands in the list. It holds
 * for the list it was made from and for every list a step makes from that one
 * (a step changes the dragged records only); any other list (the workspace
 * replaced meanwhile) is prepared again.
 */
interface PreparedMove {
  index: SnapIndex;
  places: number[];
  list: readonly CanvasModule[];
}

const preparedMoves = new WeakMap<CanvasInteraction, PreparedMove>();

function preparedFor(interaction: CanvasInteraction & { kind: 'move' }, modules: readonly CanvasModule[]): PreparedMove {
  const known = preparedMoves.get(interaction);
  if (known && known.list === modules) return known;
  const places: number[] = [];
  modules.forEach((m, i) => {
    if (m.id === interaction.id) places.push(i);
  });
  const prepared = { index: buildSnapIndex(modules, interaction.id), places, list: modules };
  preparedMoves.set(interaction, prepared);
  return prepared;
}

/** The records of a move: the dragged module at its snapped place, repeats of its id at the same place. */
function placeMoved(modules: CanvasModule[], places: readonly number[], moved: CanvasModule): CanvasModule[] {
  const next = modules.slice();
  places.forEach((place, k) => {
    next[place] = k === 0 ? moved : clampModule({ ...modules[place], x: moved.x, y: moved.y });
  });
  return next;
}

/**
 * One pointer move during an interaction. Pans go by screen distance; every
 * other kind by world distance (screen distance over the editing scale).
 */
export function interactionStep(
  workspace: Workspace,
  interaction: CanvasInteraction,
  point: CanvasPoint,
  toggles: Pick<DisplayToggles, 'snap' | 'guides'>,
): StepResult {
  if (interaction.kind === 'none') return { workspace };
  const sx = point.x - interaction.start.x;
  const sy = point.y - interaction.start.y;
  if (interaction.kind === 'pan') {
    const { view } = workspace;
    const x = interaction.origin.x + sx;
    const y = interaction.origin.y + sy;
    if (x === view.x && y === view.y) return { workspace };
    return { workspace: { ...workspace, view: { x, y, scale: view.scale } } };
  }
  const s = workspace.view.scale;
  const dx = sx / s;
  const dy = sy / s;
  switch (interaction.kind) {
    case 'resize': {
      const modules = resizeModule(workspace.modules, interaction.id, { w: interaction.origin.w + dx, h: interaction.origin.h + dy });
      return { workspace: sameOr(workspace, 'modules', modules) };
    }
    case 'frame-move': {
      const moved = moveFrame(workspace.frames, workspace.modules, interaction.id, interaction.origin.x + dx, interaction.origin.y + dy);
      return { workspace: { ...workspace, frames: moved.frames, modules: moved.modules } };
    }
    case 'frame-resize': {
      const frames = resizeFrame(workspace.frames, interaction.id, { w: interaction.origin.w + dx, h: interaction.origin.h + dy });
      return { workspace: { ...workspace, frames } };
    }
    case 'move': {
      const target = { x: interaction.origin.x + dx, y: interaction.origin.y + dy };
      const prepared = preparedFor(interaction, workspace.modules);
      const current = prepared.places.length > 0 ? workspace.modules[prepared.places[0]] : undefined;
      if (!current) return { workspace, guides: {} };
      const step = indexedSnapStep(prepared.index, current, target, toggles.snap, toggles.guides);
      const guides = step.guides;
      if (!step.module || (step.module.x === current.x && step.module.y === current.y)) return { workspace, guides };
      const modules = placeMoved(workspace.modules, prepared.places, step.module);
      // The list this step makes keeps what was prepared: only the dragged records changed.
      prepared.list = modules;
      return { workspace: { ...workspace, modules }, guides };
    }
  }
}

function sameOr<K extends 'modules'>(workspace: Workspace, key: K, value: Workspace[K]): Workspace {
  return value === workspace[key] ? workspace : { ...workspace, [key]: value };
}

/**
 * Screen px a press must travel before it moves, resizes or carries anything:
 * a click, even with a shaking hand, changes no box (the dock's zoom drag
 * waits as long).
 */
export const dragThreshold = 3;

/** The pointer has gone far enough from the press for a drag; pans need no distance. */
export function dragStarted(interaction: CanvasInteraction, point: CanvasPoint): boolean {
  if (interaction.kind === 'none') return false;
  if (interaction.kind === 'pan') return true;
  return Math.abs(point.x - interaction.start.x) >= dragThreshold || Math.abs(point.y - interaction.start.y) >= dragThreshold;
}

/**
 * The end of an interaction: a module dropped after a drag joins the frame
 * under its centre, or leaves its frame. A module that was only pressed keeps
 * its frame, so a click never undoes a membership set by a menu, the
 * inspector or a placement.
 */
export function releaseStep(workspace: Workspace, interaction: CanvasInteraction, dragged: boolean): Workspace {
  if (interaction.kind !== 'move' || !dragged) return workspace;
  return sameOr(workspace, 'modules', reassignModuleFrame(workspace.modules, workspace.frames, interaction.id));
}

/** What a press asks for; the board fills in the press point and what the item looks like now. */
export type InteractionRequest =
  | { kind: 'pan' }
  | { kind: 'move' | 'resize' | 'frame-move' | 'frame-resize'; id: string };

/** The interaction a press starts; none when the item it names is gone. */
export function beginInteraction(workspace: Workspace, request: InteractionRequest, start: CanvasPoint): CanvasInteraction {
  if (request.kind === 'pan') return { kind: 'pan', start, origin: { x: workspace.view.x, y: workspace.view.y } };
  const { id } = request;
  if (request.kind === 'move' || request.kind === 'resize') {
    const module = workspace.modules.find((m) => m.id === id);
    if (!module) return noInteraction;
    return request.kind === 'move'
      ? { kind: 'move', id, start, origin: { x: module.x, y: module.y } }
      : { kind: 'resize', id, start, origin: { w: module.w, h: module.h } };
  }
  const frame = workspace.frames.find((f) => f.id === id);
  if (!frame) return noInteraction;
  return request.kind === 'frame-move'
    ? { kind: 'frame-move', id, start, origin: { x: frame.x, y: frame.y } }
    : { kind: 'frame-resize', id, start, origin: { w: frame.w, h: frame.h } };
}
