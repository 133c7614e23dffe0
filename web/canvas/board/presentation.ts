// Presenting: the keyframes the board walks (the stored ones, else one per
// open frame), the camera it draws meanwhile, and the steps. A new keyframe
// starts the camera's glide, which ends by the clock, not by the engine's
// frames, so a window that paints few frames still arrives.

import { cameraForBox, drawnMargin, heldDrawnArea, unionBox, worldInView, type CanvasBox, type CanvasCamera, type Workspace } from '../model/index';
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
import type { BoardCore } from './core';
import type { InsideEditing } from './inside';
import type { PointerInteractions } from './pointer';

export class BoardPresentation {
  private glideTimer: ReturnType<typeof setTimeout> | undefined;
  /** While a glide lasts: the world it passes over, from where it began to where it goes. */
  private glideArea: CanvasBox | undefined;
  /** The last area given, given again while it stays the same: the module layer is memoised on it. */
  private lastShown: CanvasBox | null = null;
  /** The same while editing: held while the view stays within it. */
  private lastDrawn: CanvasBox | null = null;
  private keyframeCache: { stored: CanvasKeyframe[] | undefined; frames: Workspace['frames']; list: CanvasKeyframe[] } | undefined;

  constructor(
    private readonly board: BoardCore,
    private readonly pointer: PointerInteractions,
    private readonly inside: InsideEditing,
  ) {}

  /** The keyframes the presentation walks: the stored ones, else one per open frame. */
  keyframes(): CanvasKeyframe[] {
    const stored = this.board.props.keyframes;
    const frames = this.board.workspace.frames;
    const cache = this.keyframeCache;
    if (cache && cache.stored === stored && cache.frames === frames) return cache.list;
    const list = stored && stored.length > 0 ? stored : keyframesFromFrames([], frames);
    this.keyframeCache = { stored, frames, list };
    return list;
  }

  /** What the board draws: the current keyframe's camera while presenting, else the editing camera. */
  displayCamera(): CanvasCamera {
    const presentation = this.board.state.presentation;
    if (presentation) {
      const keyframe = this.keyframes()[presentation.index];
      if (keyframe) return cameraForBox(keyframe, this.board.viewport());
    }
    return this.board.workspace.view;
  }

  /**
   * The part of the world the board can show now. While presenting: while
   * gliding, all that the glide passes over (a glide moves and scales the
   * camera evenly between its ends, so every view on the way lies within their
   * two areas together); else what the keyframe shows. While editing: the
   * view with a margin, held while the view stays inside (`heldDrawnArea`).
   * Modules outside it need not be drawn; null: draw them all.
   */
  shownArea(): CanvasBox | null {
    if (!this.board.presenting) {
      this.lastShown = null;
      // Before the board is on the page its size is only a guess: everything is displayed.
      const size = this.board.root.current ? this.board.viewport() : { w: 0, h: 0 };
      return (this.lastDrawn = heldDrawnArea(this.lastDrawn, this.board.workspace.view, size));
    }
    this.lastDrawn = null;
    const now = worldInView(this.displayCamera(), this.board.viewport(), drawnMargin);
    const area = this.board.state.gliding && this.glideArea ? (unionBox(this.glideArea, now) ?? now) : now;
    const last = this.lastShown;
    if (last && last.x === area.x && last.y === area.y && last.w === area.w && last.h === area.h) return last;
    return (this.lastShown = area);
  }

  startPresentation(index = 0): void {
    const presentation = presentationAt(index, this.keyframes().length);
    if (!presentation) {
      this.board.notice('还没有可放映的屏：先加一个画框（一屏一帧），再把内容摆进去');
      return;
    }
    if (this.pointer.active) this.pointer.cancelInteraction();
    this.inside.exitInside();
    this.board.update({
      versionsOpen: false,
      indexOpen: false,
      contextMenu: null,
      linking: null,
      selection: null,
      spaceHeld: false,
      interaction: 'none',
      guides: {},
    });
    this.setPresentation(presentation);
  }

  stepPresentation(direction: number): void {
    const presentation = this.board.state.presentation;
    if (presentation) this.setPresentation(presentationStep(presentation, this.keyframes().length, direction));
  }

  togglePlay(): void {
    const presentation = this.board.state.presentation;
    if (presentation) this.setPresentation(presentationTogglePlay(presentation));
  }

  /** One autoplay tick, on the state as it is when the timer fires. */
  autoplayTick(): void {
    const presentation = this.board.state.presentation;
    if (presentation) this.setPresentation(presentationTick(presentation, this.keyframes().length));
  }

  exitPresentation(): void {
    clearTimeout(this.glideTimer);
    this.glideTimer = undefined;
    this.glideArea = undefined;
    this.board.update({ presentation: null, gliding: false });
  }

  private setPresentation(next: PresentationState): void {
    const board = this.board;
    const before = board.state.presentation;
    if (before && before.index === next.index && before.playing === next.playing) return;
    if (before && before.index === next.index) {
      board.update({ presentation: next });
      return;
    }
    clearTimeout(this.glideTimer);
    // From where the camera is now (a glide cut short is still within its own area) to the new keyframe.
    const from = (before ? this.shownArea() : null) ?? worldInView(board.workspace.view, board.viewport(), drawnMargin);
    this.glideArea = from;
    board.update({ presentation: next, gliding: true });
    this.glideTimer = setTimeout(() => {
      this.glideTimer = undefined;
      this.glideArea = undefined;
      board.update({ gliding: false });
    }, presentGlideMs);
  }

  dispose(): void {
    clearTimeout(this.glideTimer);
    this.glideTimer = undefined;
  }
}
