// The board's behaviour in one place. The component creates one controller per
// mount and syncs it with the latest props at every render; handlers, timers
// and window listeners call its methods, which always read the latest
// workspace, state and callbacks, never those of the render that set them up.
// Its methods keep their identity, so the views it feeds can skip renders.

import type { MouseEvent as ReactMouseEvent, ReactNode, RefObject } from 'react';
import {
  bringToFront,
  cameraForBox,
  capScaleAtOne,
  centerCameraOnBox,
  createFrame,
  fitAllCamera,
  framesBounds,
  isLocked,
  isPanGesture,
  addEdge,
  removeFrame,
  removeModule,
  screenToWorld,
  toggleFrameCollapsed,
  zoomAtPoint,
  zoomStep,
  zoomToScale,
  type CanvasBox,
  type CanvasCamera,
  type CanvasModule,
  type CanvasPoint,
  type Viewport,
  type Workspace,
} from '../model/index';
import {
  keyframesFromFrames,
  presentationAt,
  presentationStep,
  presentationTick,
  presentationTogglePlay,
  presentGlideMs,
  type CanvasKeyframe,
  type PresentationState,
} from '../keyframes/index';
import type { ContextMenuItem } from '../views/CanvasContextMenu';
import {
  beginInteraction,
  canvasPoint,
  interactionStep,
  noInteraction,
  releaseStep,
  type CanvasInteraction,
  type InteractionRequest,
} from '../interaction/interaction';
import { initialBoardState, sameGuides, sameSelection, type BoardState } from './boardState';
import type { CanvasSelection, WorkspaceCanvasProps } from './types';

export const focusFlashMs = 1400;
export const cameraMotionMs = 200;
/** The board's size before its root exists. */
export const fallbackViewport: Readonly<Viewport> = Object.freeze({ w: 1200, h: 800 });

type PointerLike = Pick<MouseEvent, 'clientX' | 'clientY' | 'button' | 'preventDefault' | 'stopPropagation'>;

/** The callbacks a module view reports through, bound to one module id. */
export interface ModuleHandlers {
  isPanGesture: (event: ReactMouseEvent) => boolean;
  onPanStart: (event: ReactMouseEvent) => void;
  onStartMove: (event: ReactMouseEvent) => void;
  onSelect: () => void;
  onEnter: () => void;
  onFocus: () => void;
  onStartResize: (event: ReactMouseEvent) => void;
}

/** The callbacks a frame view reports through, bound to one frame id. */
export interface FrameHandlers {
  isPanGesture: (event: ReactMouseEvent) => boolean;
  onStartPan: (event: ReactMouseEvent) => void;
  onSelectFrame: () => void;
  onStartMove: (event: ReactMouseEvent) => void;
  onStartResize: (event: ReactMouseEvent) => void;
  onToggleCollapse: () => void;
}

interface CachedBody {
  module: CanvasModule;
  render: WorkspaceCanvasProps['renderModule'];
  inside: boolean;
  node: ReactNode;
}

export class BoardController {
  state: BoardState = initialBoardState();
  props!: WorkspaceCanvasProps;
  root: RefObject<HTMLDivElement | null> = { current: null };

  private latestWorkspace!: Workspace;
  private seenWorkspace: Workspace | undefined;
  private rerender: () => void = () => {};
  private interaction: CanvasInteraction = noInteraction;
  private dragOrigin = { left: 0, top: 0 };
  private listening = false;
  private flashTimer: ReturnType<typeof setTimeout> | undefined;
  private previewTimer: ReturnType<typeof setTimeout> | undefined;
  private motionTimer: ReturnType<typeof setTimeout> | undefined;
  private glideTimer: ReturnType<typeof setTimeout> | undefined;
  private shownCamera: CanvasCamera | undefined;
  private editingScale: number | undefined;
  private keyframeCache: { stored: CanvasKeyframe[] | undefined; frames: Workspace['frames']; list: CanvasKeyframe[] } | undefined;
  private bodies = new Map<string, CachedBody>();
  private moduleHandlerCache = new Map<string, ModuleHandlers>();
  private frameHandlerCache = new Map<string, FrameHandlers>();

  /** At every render: the props win over anything sent since the last one. */
  sync(props: WorkspaceCanvasProps, root: RefObject<HTMLDivElement | null>, rerender: () => void): void {
    this.props = props;
    this.root = root;
    this.rerender = rerender;
    if (props.workspace !== this.seenWorkspace) {
      this.seenWorkspace = props.workspace;
      this.latestWorkspace = props.workspace;
    }
  }

  /** The workspace as the board last saw or sent it. */
  get workspace(): Workspace {
    return this.latestWorkspace;
  }

  get presenting(): boolean {
    return this.state.presentation !== null;
  }

  get editing(): boolean {
    return !this.presenting;
  }

  update(patch: Partial<BoardState>): void {
    let changed = false;
    for (const key of Object.keys(patch) as (keyof BoardState)[]) {
      if (!Object.is(this.state[key], patch[key])) changed = true;
    }
    if (!changed) return;
    this.state = { ...this.state, ...patch };
    this.rerender();
  }

  send(workspace: Workspace): void {
    if (workspace === this.latestWorkspace) return;
    this.latestWorkspace = workspace;
    this.props.onChange(workspace);
  }

  notice(text: string): void {
    this.props.onNotice?.(text);
  }

  // ---- geometry ---------------------------------------------------------

  viewport(): Viewport {
    const root = this.root.current;
    return root ? { w: root.clientWidth, h: root.clientHeight } : { ...fallbackViewport };
  }

  rect(): DOMRect | null {
    return this.root.current ? this.root.current.getBoundingClientRect() : null;
  }

  private viewportCentre(): CanvasPoint {
    const { w, h } = this.viewport();
    return { x: w / 2, y: h / 2 };
  }

  /** The keyframes the presentation walks: the stored ones, else one per open frame. */
  keyframes(): CanvasKeyframe[] {
    const stored = this.props.keyframes;
    const frames = this.workspace.frames;
    const cache = this.keyframeCache;
    if (cache && cache.stored === stored && cache.frames === frames) return cache.list;
    const list = stored && stored.length > 0 ? stored : keyframesFromFrames([], frames);
    this.keyframeCache = { stored, frames, list };
    return list;
  }

  /** What the board draws: the current keyframe's camera while presenting, else the editing camera. */
  displayCamera(): CanvasCamera {
    const presentation = this.state.presentation;
    if (presentation) {
      const keyframe = this.keyframes()[presentation.index];
      if (keyframe) return cameraForBox(keyframe, this.viewport());
    }
    return this.workspace.view;
  }

  // ---- camera -----------------------------------------------------------

  setCamera(camera: CanvasCamera): void {
    this.send({ ...this.workspace, view: camera });
  }

  centerView(box: CanvasBox): void {
    const rect = this.rect();
    if (!rect) return;
    this.setCamera(centerCameraOnBox(box, { w: rect.width, h: rect.height }, this.workspace.view.scale));
  }

  /** Rings the id for a moment; a newer flash replaces it. */
  flash(id: string, ms: number | null): void {
    clearTimeout(this.flashTimer);
    this.flashTimer = undefined;
    this.update({ focusModuleId: id });
    if (ms !== null) this.flashTimer = setTimeout(() => this.update({ focusModuleId: null }), ms);
  }

  focusBox(box: CanvasBox, id: string): void {
    this.flash(id, focusFlashMs);
    this.centerView(box);
  }

  focusModule(id: string): void {
    const module = this.workspace.modules.find((m) => m.id === id);
    if (module) this.focusBox(module, id);
  }

  zoomToSelection(box: CanvasBox, id: string): void {
    const rect = this.rect();
    if (!rect) return;
    const size = { w: rect.width, h: rect.height };
    const s = capScaleAtOne(cameraForBox(box, size, 64).scale);
    this.setCamera(centerCameraOnBox(box, size, s));
    this.flash(id, focusFlashMs);
  }

  /** All content and what is in view now. */
  fit(): void {
    const { modules, frames, view } = this.workspace;
    this.setCamera(fitAllCamera(modules, view, this.viewport(), framesBounds(frames)));
  }

  zoomBy(factor: number): void {
    const rect = this.rect();
    if (!rect) return;
    this.setCamera(zoomAtPoint(this.workspace.view, { x: rect.width / 2, y: rect.height / 2 }, factor));
  }

  zoomStepAtCentre(direction: number): void {
    this.setCamera(zoomStep(this.workspace.view, this.viewportCentre(), direction));
  }

  zoomToScaleAtCentre(scale: number): void {
    this.setCamera(zoomToScale(this.workspace.view, this.viewportCentre(), scale));
  }

  /** The world point under the middle of the board; null before the root exists. */
  worldAtCentre(): CanvasPoint | null {
    const rect = this.rect();
    if (!rect) return null;
    return screenToWorld(this.workspace.view, { x: rect.width / 2, y: rect.height / 2 });
  }

  /** From an effect: the drawn camera moved. */
  noteDisplayCamera(camera: CanvasCamera): void {
    const shown = this.shownCamera;
    this.shownCamera = camera;
    if (!shown || (shown.x === camera.x && shown.y === camera.y && shown.scale === camera.scale)) return;
    clearTimeout(this.motionTimer);
    this.update({ cameraMotion: true });
    this.motionTimer = setTimeout(() => this.update({ cameraMotion: false }), cameraMotionMs);
  }

  /** From an effect: the editing scale, so the dock can go back to the one before. */
  noteEditingScale(scale: number): void {
    const before = this.editingScale;
    this.editingScale = scale;
    if (before !== undefined && before !== scale) this.update({ lastScale: before });
  }

  // ---- selection, inside-editing, links ----------------------------------

  /** The selection as the App sees it: an id whose item is gone selects nothing. */
  effectiveSelection(): CanvasSelection | null {
    const selection = this.state.selection;
    if (!selection) return null;
    const { modules, frames } = this.workspace;
    const exists = selection.type === 'module' ? modules.some((m) => m.id === selection.id) : frames.some((f) => f.id === selection.id);
    return exists ? selection : null;
  }

  select(selection: CanvasSelection | null): void {
    if (sameSelection(selection, this.state.selection)) return;
    this.update({ selection });
  }

  selectModule(id: string): void {
    this.select({ type: 'module', id });
  }

  selectFrame(id: string): void {
    this.select({ type: 'frame', id });
  }

  clearSelection(): void {
    this.select(null);
  }

  /** The module edited from inside, while editing and while it exists. */
  insideModule(): CanvasModule | undefined {
    const id = this.state.insideId;
    if (id === null || this.presenting) return undefined;
    return this.workspace.modules.find((m) => m.id === id);
  }

  enterInside(id: string): void {
    if (!this.editing) return;
    this.update({ selection: { type: 'module', id }, insideId: id });
  }

  exitInside = (): void => {
    this.update({ insideId: null });
  };

  /** The float bar's link toggle: start from this module, or stop when it is the source already. */
  toggleLink(id: string): void {
    this.update({ linking: this.state.linking === id ? null : id });
  }

  // ---- pointer interactions -----------------------------------------------

  isPanGesture = (event: Pick<MouseEvent, 'button'>): boolean =>
    isPanGesture({ tool: this.state.tool, spaceHeld: this.state.spaceHeld, middleButton: event.button === 1 });

  /**
   * Takes the press (no text selection, no native drag, no enclosing handler)
   * and starts the interaction; a pan gesture pans whatever was asked.
   * While presenting the press is only taken.
   */
  startInteraction(event: PointerLike, request: InteractionRequest): void {
    event.preventDefault();
    event.stopPropagation();
    // A right press only opens a menu (on WebKitGTK the menu comes with the press itself).
    if (this.presenting || event.button === 2) return;
    const asked: InteractionRequest = request.kind !== 'pan' && this.isPanGesture(event) ? { kind: 'pan' } : request;
    const rect = this.rect();
    this.dragOrigin = rect ? { left: rect.left, top: rect.top } : { left: 0, top: 0 };
    const interaction = beginInteraction(this.workspace, asked, canvasPoint(event, this.dragOrigin));
    this.interaction = interaction;
    if (interaction.kind === 'none') {
      this.stopListening();
      this.update({ interaction: 'none' });
      return;
    }
    this.startListening();
    this.update({ interaction: interaction.kind });
  }

  /** A press on a module in arrange mode. */
  startModuleDrag(event: PointerLike, id: string): void {
    if (event.button === 2) return;
    if (this.isPanGesture(event)) {
      this.clearSelection();
      this.startInteraction(event, { kind: 'pan' });
      return;
    }
    const linking = this.state.linking;
    if (linking !== null && linking !== id) {
      const edges = addEdge(this.workspace.edges, { from: linking, to: id, label: '关联' });
      this.update({ linking: null });
      if (edges !== this.workspace.edges) this.send({ ...this.workspace, edges });
      return;
    }
    const module = this.workspace.modules.find((m) => m.id === id);
    if (!module) return;
    if (isLocked(module)) {
      event.preventDefault();
      event.stopPropagation();
      this.selectModule(id);
      this.notice(`「${module.title}」已锁定：拖动与改大小都停用，浮条上点「解锁」恢复`);
      return;
    }
    this.selectModule(id);
    this.send({ ...this.workspace, modules: bringToFront(this.workspace.modules, id) });
    this.startInteraction(event, { kind: 'move', id });
  }

  /** A press that nothing kept: the empty canvas. */
  pressEmptyCanvas(event: PointerLike): void {
    if (this.presenting) return;
    if (event.button !== 0 && event.button !== 1) return;
    this.exitInside();
    this.clearSelection();
    this.startInteraction(event, { kind: 'pan' });
  }

  /** Space held: a primary press anywhere pans, ahead of every element. */
  pressWithSpace(event: PointerLike): boolean {
    if (!this.state.spaceHeld || event.button !== 0 || !this.editing || this.props.hotkeysEnabled === false) return false;
    this.clearSelection();
    this.startInteraction(event, { kind: 'pan' });
    return true;
  }

  private onWindowMove = (event: MouseEvent): void => {
    if (this.interaction.kind === 'none') return;
    // A release the window never saw (outside the window, a grab taken away):
    // the first move without a button ends the interaction as a release would.
    if (event.buttons === 0) {
      this.endInteraction();
      return;
    }
    const step = interactionStep(this.workspace, this.interaction, canvasPoint(event, this.dragOrigin), this.state.toggles);
    if (step.guides !== undefined && !sameGuides(step.guides, this.state.guides)) this.update({ guides: step.guides });
    this.send(step.workspace);
  };

  private onWindowUp = (): void => {
    this.endInteraction();
  };

  endInteraction(): void {
    const ended = this.interaction;
    this.interaction = noInteraction;
    this.stopListening();
    this.update({ interaction: 'none', guides: {}, linking: null });
    this.send(releaseStep(this.workspace, ended));
  }

  private startListening(): void {
    if (this.listening) return;
    this.listening = true;
    window.addEventListener('mousemove', this.onWindowMove);
    window.addEventListener('mouseup', this.onWindowUp);
  }

  private stopListening(): void {
    if (!this.listening) return;
    this.listening = false;
    window.removeEventListener('mousemove', this.onWindowMove);
    window.removeEventListener('mouseup', this.onWindowUp);
  }

  // ---- edits from keys --------------------------------------------------

  /** Delete or Backspace: the selected module with its edges, else the selected frame (its modules stay). */
  removeSelected(): boolean {
    if (this.state.insideId !== null && this.insideModule()) return false;
    const selection = this.effectiveSelection();
    if (!selection) return false;
    const ws = this.workspace;
    if (selection.type === 'module') {
      const rest = removeModule(ws.modules, ws.edges, selection.id);
      this.send({ ...ws, modules: rest.modules, edges: rest.edges });
    } else {
      const rest = removeFrame(ws.frames, ws.modules, selection.id);
      this.send({ ...ws, frames: rest.frames, modules: rest.modules });
    }
    this.clearSelection();
    return true;
  }

  addFrameAt(point: CanvasPoint): void {
    const frame = createFrame(this.workspace.frames, point);
    this.send({ ...this.workspace, frames: [...this.workspace.frames, frame] });
    this.notice(`已新建「${frame.title}」，把模块拖进框里即成组`);
  }

  // ---- presentation -------------------------------------------------------

  startPresentation(index = 0): void {
    const presentation = presentationAt(index, this.keyframes().length);
    if (!presentation) {
      this.notice('还没有可放映的屏：先加一个画框（一屏一帧），再把内容摆进去');
      return;
    }
    if (this.interaction.kind !== 'none') {
      this.interaction = noInteraction;
      this.stopListening();
    }
    this.update({
      versionsOpen: false,
      indexOpen: false,
      contextMenu: null,
      linking: null,
      selection: null,
      insideId: null,
      spaceHeld: false,
      interaction: 'none',
      guides: {},
    });
    this.setPresentation(presentation);
  }

  stepPresentation(direction: number): void {
    const presentation = this.state.presentation;
    if (presentation) this.setPresentation(presentationStep(presentation, this.keyframes().length, direction));
  }

  togglePlay(): void {
    const presentation = this.state.presentation;
    if (presentation) this.setPresentation(presentationTogglePlay(presentation));
  }

  /** One autoplay tick, on the state as it is when the timer fires. */
  autoplayTick(): void {
    const presentation = this.state.presentation;
    if (presentation) this.setPresentation(presentationTick(presentation, this.keyframes().length));
  }

  exitPresentation(): void {
    clearTimeout(this.glideTimer);
    this.glideTimer = undefined;
    this.update({ presentation: null, gliding: false });
  }

  /**
   * A new keyframe starts the camera's glide; the glide ends by the clock, not
   * by the engine's frames, so a window that paints few frames still arrives.
   */
  private setPresentation(next: PresentationState): void {
    const before = this.state.presentation;
    if (before && before.index === next.index && before.playing === next.playing) return;
    if (before && before.index === next.index) {
      this.update({ presentation: next });
      return;
    }
    clearTimeout(this.glideTimer);
    this.update({ presentation: next, gliding: true });
    this.glideTimer = setTimeout(() => {
      this.glideTimer = undefined;
      this.update({ gliding: false });
    }, presentGlideMs);
  }

  // ---- context menu -------------------------------------------------------

  /**
   * Takes the right-click from the page and from everything beneath; only
   * while editing does a menu open (replacing an open one).
   */
  openContextMenu(event: Pick<MouseEvent, 'clientX' | 'clientY' | 'preventDefault' | 'stopPropagation'>, items: readonly ContextMenuItem[]): void {
    event.preventDefault();
    event.stopPropagation();
    if (!this.editing) return;
    if (this.interaction.kind !== 'none') this.endInteraction();
    const rect = this.rect();
    const point = canvasPoint(event, rect ?? { left: 0, top: 0 });
    this.update({ contextMenu: { x: point.x, y: point.y, items } });
  }

  closeContextMenu = (): void => {
    this.update({ contextMenu: null });
  };

  // ---- what the views get ------------------------------------------------

  /** The module's body, rendered again only when the renderer, the record or its inside editing changed. */
  bodyFor(key: string, module: CanvasModule, inside: boolean): ReactNode {
    const render = this.props.renderModule;
    const cached = this.bodies.get(key);
    if (cached && cached.module === module && cached.render === render && cached.inside === inside) return cached.node;
    const node = render(module, { inside });
    this.bodies.set(key, { module, render, inside, node });
    return node;
  }

  /** Forget bodies of modules no longer drawn. */
  pruneBodies(keys: ReadonlySet<string>): void {
    if (this.bodies.size <= keys.size) return;
    for (const key of this.bodies.keys()) if (!keys.has(key)) this.bodies.delete(key);
  }

  moduleHandlers(id: string): ModuleHandlers {
    let handlers = this.moduleHandlerCache.get(id);
    if (!handlers) {
      handlers = {
        isPanGesture: (event) => this.isPanGesture(event),
        onPanStart: (event) => {
          this.clearSelection();
          this.startInteraction(event, { kind: 'pan' });
        },
        onStartMove: (event) => this.startModuleDrag(event, id),
        onSelect: () => this.selectModule(id),
        onEnter: () => this.enterInside(id),
        onFocus: () => this.focusModule(id),
        onStartResize: (event) => this.startInteraction(event, { kind: 'resize', id }),
      };
      this.moduleHandlerCache.set(id, handlers);
    }
    return handlers;
  }

  frameHandlers(id: string): FrameHandlers {
    let handlers = this.frameHandlerCache.get(id);
    if (!handlers) {
      handlers = {
        isPanGesture: (event) => this.isPanGesture(event),
        onStartPan: (event) => this.startInteraction(event, { kind: 'pan' }),
        onSelectFrame: () => this.selectFrame(id),
        onStartMove: (event) => this.startInteraction(event, { kind: 'frame-move', id }),
        onStartResize: (event) => this.startInteraction(event, { kind: 'frame-resize', id }),
        onToggleCollapse: () => this.toggleFrameCollapsed(id),
      };
      this.frameHandlerCache.set(id, handlers);
    }
    return handlers;
  }

  toggleFrameCollapsed(id: string): void {
    this.send({ ...this.workspace, frames: toggleFrameCollapsed(this.workspace.frames, id) });
  }

  /** Unmount: every timer and window listener of the board ends. */
  dispose(): void {
    clearTimeout(this.flashTimer);
    clearTimeout(this.previewTimer);
    clearTimeout(this.motionTimer);
    clearTimeout(this.glideTimer);
    this.flashTimer = this.previewTimer = this.motionTimer = this.glideTimer = undefined;
    this.interaction = noInteraction;
    this.stopListening();
  }

  // ---- preview requests ---------------------------------------------------

  /** Flash and centre the placed module; 260 ms later fit it (at most 100 %); the flash ends 1,600 ms after that. */
  preview(id: string): void {
    const module = this.workspace.modules.find((m) => m.id === id);
    clearTimeout(this.previewTimer);
    this.previewTimer = undefined;
    if (!module) return;
    this.flash(id, null);
    this.centerView(module);
    this.previewTimer = setTimeout(() => {
      this.previewTimer = undefined;
      const now = this.workspace.modules.find((m) => m.id === id);
      const rect = this.rect();
      if (!now || !rect) {
        if (this.state.focusModuleId === id) this.update({ focusModuleId: null });
        return;
      }
      const s = Math.min(1, cameraForBox(now, { w: rect.width, h: rect.height }, 64).scale);
      this.setCamera({
        x: rect.width / 2 - (now.x + now.w / 2) * s,
        y: rect.height / 2 - (now.y + now.h / 2) * s,
        scale: s,
      });
      this.flash(id, previewFlashMs);
    }, previewFitDelayMs);
  }
}

export const previewFitDelayMs = 260;
export const previewFlashMs = 1600;
