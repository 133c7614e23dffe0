// The canvas as plain data: the records a layout is made of, the constants and
// clamps every canvas rule shares, and the two built-in layouts. Records are
// JSON values; every function here returns new records and never changes its
// argument.

export type ModuleKind = 'editor' | 'assets' | 'ai' | 'notes' | 'image';

export const moduleKinds: readonly ModuleKind[] = ['editor', 'assets', 'ai', 'notes', 'image'];

/** Fields are listed in their stored order; optional ones are left out, never null. */
export interface CanvasModule {
  id: string;
  kind: ModuleKind;
  title: string;
  x: number;
  y: number;
  w: number;
  h: number;
  z: number;
  /** A local file path or a URL; absent or empty on an image module means an empty slot. */
  src?: string;
  alt?: string;
  frameId?: string;
  /** true refuses drags, nudges and resizes (the arrange tools move it all the same). */
  locked?: boolean;
}

export interface CanvasFrame {
  id: string;
  title: string;
  x: number;
  y: number;
  w: number;
  h: number;
  /** "#rrggbb"; the views append the alpha digits. */
  color?: string;
  /** Absent reads as false. */
  collapsed?: boolean;
}

export interface CanvasEdge {
  from: string;
  to: string;
  label?: string;
}

/** Screen = world × scale + (x, y), measured from the canvas element's top-left corner. */
export interface CanvasCamera {
  x: number;
  y: number;
  scale: number;
}

export interface CanvasBox {
  x: number;
  y: number;
  w: number;
  h: number;
}

export interface CanvasPoint {
  x: number;
  y: number;
}

export interface CanvasLayout {
  modules: CanvasModule[];
  frames: CanvasFrame[];
  edges: CanvasEdge[];
  view: CanvasCamera;
}

export interface Workspace extends CanvasLayout {
  notes: string;
}

export const minCanvasScale = 0.25;
export const maxCanvasScale = 2;
export const worldLimit = 1600;
export const screenFrameWidth = 415;
export const screenFrameHeight = 737;
export const collapsedFrameHeight = 30;
export const minModuleWidth = 240;
export const minModuleHeight = 120;
export const minFrameWidth = 280;
export const minFrameHeight = 160;

export const frameColors: readonly string[] = ['#3b82f6', '#10b981', '#a855f7', '#f59e0b', '#ec4899'];

export const moduleKindTitles: Readonly<Record<ModuleKind, string>> = {
  editor: '推文编辑区',
  assets: '样式资产区',
  ai: 'AI 助手',
  notes: '便签',
  image: '图片',
};

export const defaultCamera: Readonly<CanvasCamera> = Object.freeze({ x: 40, y: 24, scale: 1 });

/** Nearest whole number, halves toward positive infinity (−2.5 → −2); never −0. */
export function roundHalfUp(value: number): number {
  const rounded = Math.round(value);
  return rounded === 0 ? 0 : rounded;
}

function bounded(value: number): number {
  return Math.min(worldLimit, Math.max(-worldLimit, roundHalfUp(value)));
}

/** A JSON number that is finite; a number written as a text is not one. */
export function finiteOr(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isFinite(value) ? value : fallback;
}

/** Rounds, then bounds the position to the world and raises the size to its minimum. */
function clampBox<T extends CanvasBox>(box: T, minW: number, minH: number): T {
  return {
    ...box,
    x: bounded(box.x),
    y: bounded(box.y),
    w: Math.max(minW, roundHalfUp(box.w)),
    h: Math.max(minH, roundHalfUp(box.h)),
  };
}

/** Every other field kept; z is neither rounded nor bounded. */
export function clampModule(module: CanvasModule): CanvasModule {
  return clampBox(module, minModuleWidth, minModuleHeight);
}

export function clampFrame(frame: CanvasFrame): CanvasFrame {
  return clampBox(frame, minFrameWidth, minFrameHeight);
}

export function clampScale(scale: number): number {
  if (typeof scale !== 'number' || !Number.isFinite(scale)) return 1;
  return Math.min(maxCanvasScale, Math.max(minCanvasScale, scale));
}

export function clampCamera(camera: CanvasCamera): CanvasCamera {
  return { x: camera.x, y: camera.y, scale: clampScale(camera.scale) };
}

function module(id: string, kind: ModuleKind, x: number, y: number, w: number, h: number, z: number): CanvasModule {
  return { id, kind, title: moduleKindTitles[kind], x, y, w, h, z };
}

export function defaultModules(): CanvasModule[] {
  return [
    module('m-editor', 'editor', 0, 0, 760, 620, 1),
    module('m-assets', 'assets', 800, 0, 360, 300, 2),
    module('m-ai', 'ai', 800, 330, 360, 290, 3),
    module('m-notes', 'notes', 0, 650, 760, 200, 4),
  ];
}

export function defaultEdges(): CanvasEdge[] {
  return [
    { from: 'm-assets', to: 'm-editor', label: '样式可拖入' },
    { from: 'm-editor', to: 'm-ai', label: 'AI 认选中区块' },
  ];
}

/** The workbench layout: four tool and content modules, two edges, no frames. */
export function defaultWorkspace(): Workspace {
  return { modules: defaultModules(), frames: [], edges: defaultEdges(), view: { ...defaultCamera }, notes: '' };
}

export const firstRunFrameId = 'frame-first';
export const firstRunModuleId = 'm-first';

/** One phone-screen frame whose screen area the article editor fills exactly. */
export function firstRunWorkspace(): Workspace {
  return {
    modules: [{ ...module(firstRunModuleId, 'editor', 20, 50, 375, 667, 1), frameId: firstRunFrameId }],
    frames: [
      { id: firstRunFrameId, title: '第一屏', x: 0, y: 0, w: screenFrameWidth, h: screenFrameHeight, collapsed: false },
    ],
    edges: [],
    view: { x: 120, y: 64, scale: 1 },
    notes: '',
  };
}

/**
 * Still the untouched first-run layout: moving, resizing or renaming the two
 * records keeps it so; adding or removing anything, or taking the module out
 * of its frame, does not.
 */
export function isFirstRunWorkspace(workspace: Pick<Workspace, 'modules' | 'frames' | 'edges'>): boolean {
  const { modules, frames, edges } = workspace;
  if (modules.length !== 1 || frames.length !== 1 || edges.length !== 0) return false;
  const [frame] = frames;
  const [first] = modules;
  return frame.id === firstRunFrameId && first.id === firstRunModuleId && first.frameId === frame.id;
}
