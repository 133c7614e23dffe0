// Inside-editing: one module's body takes the pointer while the others are
// frozen. Every way out (Escape, "完成", a press on the empty canvas, the
// start of a presentation, the module going away) ends here, and takes the
// keyboard focus out of the module.

import type { CanvasModule } from '../model/index';
import type { BoardCore } from './core';

export class InsideEditing {
  constructor(private readonly board: BoardCore) {}

  /** The module edited from inside, while editing and while it exists. */
  insideModule(): CanvasModule | undefined {
    const id = this.board.state.insideId;
    if (id === null || this.board.presenting) return undefined;
    return this.board.workspace.modules.find((m) => m.id === id);
  }

  /** Selects the module (dropping a selected frame) and opens its body. */
  enterInside(id: string): void {
    if (!this.board.editing) return;
    this.board.update({ selection: { type: 'module', id }, insideId: id });
  }

  /**
   * Ends inside-editing. The body keeps the keyboard focus through a press on
   * the canvas (the board takes every press from the page), so the focus
   * leaves it here, for every way out alike: the board's keys then act on the
   * board, not in the text the module was showing.
   */
  exitInside = (): void => {
    if (this.board.state.insideId === null) return;
    this.releaseFocus();
    this.board.update({ insideId: null });
  };

  /** Moves the focus from anything inside the board to the board's own root. */
  private releaseFocus(): void {
    const root = this.board.root.current;
    if (!root) return;
    const active = root.ownerDocument.activeElement;
    if (!(active instanceof HTMLElement) || active === root || !root.contains(active)) return;
    root.focus({ preventScroll: true });
    if (root.ownerDocument.activeElement === active) active.blur();
  }
}
