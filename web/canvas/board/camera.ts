// The board's camera: every move of the editing camera (centring, focus,
// zooms, fit, the preview of a placed module), the focus flash that rings what
// a move brought into view, and what the board notes about the drawn camera
// (the motion mark, the scale before the last change).

import {
  cameraForBox,
  capScaleAtOne,
  centerCameraOnBox,
  fitAllCamera,
  framesBounds,
  screenToWorld,
  zoomAtPoint,
  zoomStep,
  zoomToScale,
  type CanvasBox,
  type CanvasCamera,
} from '../model/index';
import type { BoardCore } from './core';

export const focusFlashMs = 1400;
export const cameraMotionMs = 200;
export const previewFitDelayMs = 260;
export const previewFlashMs = 1600;

export class BoardCamera {
  private flashTimer: ReturnType<typeof setTimeout> | undefined;
  private previewTimer: ReturnType<typeof setTimeout> | undefined;
  private motionTimer: ReturnType<typeof setTimeout> | undefined;
  private shownCamera: CanvasCamera | undefined;
  private editingScale: number | undefined;

  constructor(private readonly board: BoardCore) {}

  /** A camera the rule kept (the very same value) sends nothing. */
  setCamera(camera: CanvasCamera): void {
    if (camera === this.board.workspace.view) return;
    this.board.send({ ...this.board.workspace, view: camera });
  }

  centerView(box: CanvasBox): void {
    const rect = this.board.rect();
    if (!rect) return;
    this.setCamera(centerCameraOnBox(box, { w: rect.width, h: rect.height }, this.board.workspace.view.scale));
  }

  /** Rings the id for a moment; a newer flash replaces it. */
  flash(id: string, ms: number | null): void {
    clearTimeout(this.flashTimer);
    this.flashTimer = undefined;
    this.board.update({ focusModuleId: id });
    if (ms !== null) this.flashTimer = setTimeout(() => this.board.update({ focusModuleId: null }), ms);
  }

  focusBox(box: CanvasBox, id: string): void {
    this.flash(id, focusFlashMs);
    this.centerView(box);
  }

  focusModule(id: string): void {
    const module = this.board.workspace.modules.find((m) => m.id === id);
    if (module) this.focusBox(module, id);
  }

  zoomToSelection(box: CanvasBox, id: string): void {
    const rect = this.board.rect();
    if (!rect) return;
    const size = { w: rect.width, h: rect.height };
    const s = capScaleAtOne(cameraForBox(box, size, 64).scale);
    this.setCamera(centerCameraOnBox(box, size, s));
    this.flash(id, focusFlashMs);
  }

  /** All content and what is in view now. */
  fit(): void {
    const { modules, frames, view } = this.board.workspace;
    this.setCamera(fitAllCamera(modules, view, this.board.viewport(), framesBounds(frames)));
  }

  zoomBy(factor: number): void {
    const rect = this.board.rect();
    if (!rect) return;
    this.setCamera(zoomAtPoint(this.board.workspace.view, { x: rect.width / 2, y: rect.height / 2 }, factor));
  }

  zoomStepAtCentre(direction: number): void {
    this.setCamera(zoomStep(this.board.workspace.view, this.board.viewportCentre(), direction));
  }

  zoomToScaleAtCentre(scale: number): void {
    this.setCamera(zoomToScale(this.board.workspace.view, this.board.viewportCentre(), scale));
  }

  /** The part of the world the board shows; null before the root exists. */
  visibleWorld(): CanvasBox | null {
    const rect = this.board.rect();
    if (!rect) return null;
    const view = this.board.workspace.view;
    const corner = screenToWorld(view, { x: 0, y: 0 });
    return { x: corner.x, y: corner.y, w: rect.width / view.scale, h: rect.height / view.scale };
  }

  /** From an effect: the drawn camera moved. */
  noteDisplayCamera(camera: CanvasCamera): void {
    const shown = this.shownCamera;
    this.shownCamera = camera;
    if (!shown || (shown.x === camera.x && shown.y === camera.y && shown.scale === camera.scale)) return;
    clearTimeout(this.motionTimer);
    this.board.update({ cameraMotion: true });
    this.motionTimer = setTimeout(() => this.board.update({ cameraMotion: false }), cameraMotionMs);
  }

  /** From an effect: the editing scale, so the dock can go back to the one before. */
  noteEditingScale(scale: number): void {
    const before = this.editingScale;
    this.editingScale = scale;
    if (before !== undefined && before !== scale) this.board.update({ lastScale: before });
  }

  /** Flash and centre the placed module; 260 ms later fit it (at most 100 %); the flash ends 1,600 ms after that. */
  preview(id: string): void {
    const board = this.board;
    const module = board.workspace.modules.find((m) => m.id === id);
    clearTimeout(this.previewTimer);
    this.previewTimer = undefined;
    if (!module) return;
    this.flash(id, null);
    this.centerView(module);
    this.previewTimer = setTimeout(() => {
      this.previewTimer = undefined;
      const now = board.workspace.modules.find((m) => m.id === id);
      const rect = board.rect();
      if (!now || !rect) {
        if (board.state.focusModuleId === id) board.update({ focusModuleId: null });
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

  dispose(): void {
    clearTimeout(this.flashTimer);
    clearTimeout(this.previewTimer);
    clearTimeout(this.motionTimer);
    this.flashTimer = this.previewTimer = this.motionTimer = undefined;
  }
}
