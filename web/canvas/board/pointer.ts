// Presses, drags and their release: which interaction a press starts, the
// window listeners that follow it while it lasts, and what its steps and its
// end send. The steps themselves are pure (interaction/interaction.ts).

import { bringToFront, isLocked, isPanGesture } from '../model/index';
import {
  beginInteraction,
  canvasPoint,
  dragStarted,
  interactionStep,
  noInteraction,
  releaseStep,
  type CanvasInteraction,
  type InteractionRequest,
} from '../interaction/interaction';
import { sameGuides } from './boardState';
import type { BoardCore } from './core';
import type { InsideEditing } from './inside';
import type { PendingLink } from './links';
import type { BoardSelection } from './selection';

export type PointerLike = Pick<MouseEvent, 'clientX' | 'clientY' | 'button' | 'preventDefault' | 'stopPropagation'>;

export class PointerInteractions {
  private interaction: CanvasInteraction = noInteraction;
  /** The pointer has left the press's spot: from then on the steps move things. */
  private dragged = false;
  private dragOrigin = { left: 0, top: 0 };
  private listening = false;

  constructor(
    private readonly board: BoardCore,
    private readonly selection: BoardSelection,
    private readonly inside: InsideEditing,
    private readonly links: PendingLink,
  ) {}

  get active(): boolean {
    return this.interaction.kind !== 'none';
  }

  isPanGesture = (event: Pick<MouseEvent, 'button'>): boolean =>
    isPanGesture({ tool: this.board.state.tool, spaceHeld: this.board.state.spaceHeld, middleButton: event.button === 1 });

  /**
   * Takes the press (no text selection, no native drag, no enclosing handler)
   * and starts the interaction; a pan gesture pans whatever was asked.
   * While presenting the press is only taken.
   */
  startInteraction(event: PointerLike, request: InteractionRequest): void {
    const board = this.board;
    event.preventDefault();
    event.stopPropagation();
    // A right press only opens a menu (on WebKitGTK the menu comes with the press itself).
    if (board.presenting || event.button === 2) return;
    const asked: InteractionRequest = request.kind !== 'pan' && this.isPanGesture(event) ? { kind: 'pan' } : request;
    const rect = board.rect();
    this.dragOrigin = rect ? { left: rect.left, top: rect.top } : { left: 0, top: 0 };
    const interaction = beginInteraction(board.workspace, asked, canvasPoint(event, this.dragOrigin));
    this.interaction = interaction;
    this.dragged = false;
    if (interaction.kind === 'none') {
      this.stopListening();
      board.update({ interaction: 'none' });
      return;
    }
    this.startListening();
    board.update({ interaction: interaction.kind });
  }

  /** A press on a module in arrange mode. */
  startModuleDrag(event: PointerLike, id: string): void {
    const board = this.board;
    // A right press selects the module, as it selects a frame, and starts
    // nothing: the menu opens on the selection.
    if (event.button === 2) {
      if (!this.isPanGesture(event)) this.selection.selectModule(id);
      return;
    }
    if (this.isPanGesture(event)) {
      this.selection.clearSelection();
      this.startInteraction(event, { kind: 'pan' });
      return;
    }
    if (this.links.linkTo(id)) return;
    const module = board.workspace.modules.find((m) => m.id === id);
    if (!module) return;
    if (isLocked(module)) {
      event.preventDefault();
      event.stopPropagation();
      this.selection.selectModule(id);
      board.notice(`「${module.title}」已锁定：拖动与改大小都停用，浮条上点「解锁」恢复`);
      return;
    }
    this.selection.selectModule(id);
    board.send({ ...board.workspace, modules: bringToFront(board.workspace.modules, id) });
    this.startInteraction(event, { kind: 'move', id });
  }

  /** A press that nothing kept: the empty canvas. */
  pressEmptyCanvas(event: PointerLike): void {
    if (this.board.presenting) return;
    if (event.button !== 0 && event.button !== 1) return;
    this.inside.exitInside();
    this.selection.clearSelection();
    this.startInteraction(event, { kind: 'pan' });
  }

  /** Space held: a primary press anywhere pans, ahead of every element. */
  pressWithSpace(event: PointerLike): boolean {
    const board = this.board;
    if (!board.state.spaceHeld || event.button !== 0 || !board.editing || board.props.hotkeysEnabled === false) return false;
    this.selection.clearSelection();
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
    const board = this.board;
    const point = canvasPoint(event, this.dragOrigin);
    if (!this.dragged && !dragStarted(this.interaction, point)) return;
    this.dragged = true;
    const step = interactionStep(board.workspace, this.interaction, point, board.state.toggles);
    if (step.guides !== undefined && !sameGuides(step.guides, board.state.guides)) board.update({ guides: step.guides });
    board.send(step.workspace);
  };

  private onWindowUp = (): void => {
    this.endInteraction();
  };

  endInteraction(): void {
    const ended = this.interaction;
    const dragged = this.dragged;
    this.interaction = noInteraction;
    this.dragged = false;
    this.stopListening();
    this.board.update({ interaction: 'none', guides: {}, linking: null });
    this.board.send(releaseStep(this.board.workspace, ended, dragged));
  }

  /** Drops the interaction in progress without its release (a presentation starts, the board goes). */
  cancelInteraction(): void {
    this.interaction = noInteraction;
    this.stopListening();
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
}
