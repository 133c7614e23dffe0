// Any stored value in, a valid layout out. Used for the live workspace, for
// boards, and for versions and older snapshots. Never fails, never reports:
// members of the wrong type take their defaults and malformed records drop.

import {
  clampCamera,
  clampModule,
  defaultCamera,
  defaultEdges,
  defaultModules,
  finiteOr,
  moduleKindTitles,
  moduleKinds,
  roundHalfUp,
  worldLimit,
  screenFrameHeight,
  screenFrameWidth,
  type CanvasCamera,
  type CanvasEdge,
  type CanvasFrame,
  type CanvasLayout,
  type CanvasModule,
  type ModuleKind,
  type Workspace,
} from './records';
import { isNonEmptyText, isObject, isText, member, type JsonObject } from './values';

export interface NormalizeOptions {
  /** Boards and versions may be empty; the live workspace falls back to the workbench. */
  allowEmpty?: boolean;
}

// Frames read from storage may be smaller than an edit leaves them (they widen
// on their first move or resize); older layouts were saved that way.
const storedFrameMinWidth = 120;
const storedFrameMinHeight = 60;

const kindSet: ReadonlySet<string> = new Set(moduleKinds);

function arrayMember(value: JsonObject | undefined, key: string): unknown[] | undefined {
  if (!value) return undefined;
  const found = member(value, key);
  return Array.isArray(found) ? found : undefined;
}

function boundedPosition(value: unknown): number {
  return Math.min(worldLimit, Math.max(-worldLimit, roundHalfUp(finiteOr(value, 0))));
}

function readFrames(entries: unknown[] | undefined): CanvasFrame[] {
  const frames: CanvasFrame[] = [];
  if (!entries) return frames;
  const seen = new Set<string>();
  for (const entry of entries) {
    if (!isObject(entry)) continue;
    const id = member(entry, 'id');
    if (!isNonEmptyText(id) || seen.has(id)) continue;
    seen.add(id);
    const title = member(entry, 'title');
    const color = member(entry, 'color');
    const frame: CanvasFrame = {
      id,
      title: isNonEmptyText(title) ? title : '画框',
      x: boundedPosition(member(entry, 'x')),
      y: boundedPosition(member(entry, 'y')),
      w: Math.max(storedFrameMinWidth, roundHalfUp(finiteOr(member(entry, 'w'), screenFrameWidth))),
      h: Math.max(storedFrameMinHeight, roundHalfUp(finiteOr(member(entry, 'h'), screenFrameHeight))),
    };
    if (isNonEmptyText(color)) frame.color = color;
    frame.collapsed = member(entry, 'collapsed') === true;
    frames.push(frame);
  }
  return frames;
}

function readModule(entry: JsonObject, frameIds: ReadonlySet<string>): CanvasModule | undefined {
  const id = member(entry, 'id');
  const kind = member(entry, 'kind');
  if (!isText(id) || !isText(kind) || !kindSet.has(kind)) return undefined;
  const title = member(entry, 'title');
  const module: CanvasModule = {
    id,
    kind: kind as ModuleKind,
    title: isNonEmptyText(title) ? title : moduleKindTitles[kind as ModuleKind],
    x: finiteOr(member(entry, 'x'), 0),
    y: finiteOr(member(entry, 'y'), 0),
    w: finiteOr(member(entry, 'w'), 360),
    h: finiteOr(member(entry, 'h'), 260),
    z: finiteOr(member(entry, 'z'), 1),
  };
  const src = member(entry, 'src');
  if (isNonEmptyText(src)) module.src = src;
  const alt = member(entry, 'alt');
  if (isText(alt)) module.alt = alt;
  const frameId = member(entry, 'frameId');
  if (isText(frameId) && frameIds.has(frameId)) module.frameId = frameId;
  if (member(entry, 'locked') === true) module.locked = true;
  return clampModule(module);
}

function readModules(entries: unknown[] | undefined, frames: readonly CanvasFrame[]): CanvasModule[] {
  const modules: CanvasModule[] = [];
  if (!entries) return modules;
  const frameIds = new Set(frames.map((frame) => frame.id));
  for (const entry of entries) {
    if (!isObject(entry)) continue;
    const module = readModule(entry, frameIds);
    // Module ids are not de-duplicated: stored layouts may hold the same id twice.
    if (module) modules.push(module);
  }
  return modules;
}

function readEdges(entries: readonly unknown[], modules: readonly CanvasModule[]): CanvasEdge[] {
  const moduleIds = new Set(modules.map((module) => module.id));
  const edges: CanvasEdge[] = [];
  for (const entry of entries) {
    if (!isObject(entry)) continue;
    const from = member(entry, 'from');
    const to = member(entry, 'to');
    if (!isText(from) || !isText(to) || !moduleIds.has(from) || !moduleIds.has(to)) continue;
    const edge: CanvasEdge = { from, to };
    // Labels are drawn as text; any other stored value would break the view.
    const label = member(entry, 'label');
    if (isText(label)) edge.label = label;
    edges.push(edge);
  }
  return edges;
}

function readView(value: JsonObject | undefined): CanvasCamera {
  const view = value ? member(value, 'view') : undefined;
  if (view === undefined || view === null) return { ...defaultCamera };
  const stored = isObject(view) ? view : {};
  return clampCamera({
    x: finiteOr(member(stored, 'x'), defaultCamera.x),
    y: finiteOr(member(stored, 'y'), defaultCamera.y),
    scale: finiteOr(member(stored, 'scale'), defaultCamera.scale),
  });
}

export function normalizeLayout(value: unknown, options: NormalizeOptions = {}): CanvasLayout {
  const allowEmpty = options.allowEmpty === true;
  if (!isObject(value)) {
    return { modules: allowEmpty ? [] : defaultModules(), frames: [], edges: [], view: { ...defaultCamera } };
  }
  const frames = readFrames(arrayMember(value, 'frames'));
  let modules = readModules(arrayMember(value, 'modules'), frames);
  if (modules.length === 0 && !allowEmpty) modules = defaultModules();
  const storedEdges = arrayMember(value, 'edges') ?? (allowEmpty ? [] : defaultEdges());
  const edges = readEdges(storedEdges, modules);
  return { modules, frames, edges, view: readView(value) };
}

/**
 * The live workspace: as `normalizeLayout`, except that a module list stored
 * empty stays empty. That is a board its writer cleared, and it must come back
 * as they left it; a workspace without a module list, or with none readable,
 * is damage and falls back to the workbench.
 */
export function normalizeWorkspace(value: unknown): Workspace {
  const modules = isObject(value) ? member(value, 'modules') : undefined;
  const cleared = Array.isArray(modules) && modules.length === 0;
  const layout = normalizeLayout(value, { allowEmpty: cleared });
  const notes = isObject(value) ? member(value, 'notes') : undefined;
  return { ...layout, notes: isText(notes) ? notes : '' };
}
