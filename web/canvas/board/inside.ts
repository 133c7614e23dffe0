// Inside-editing: one module's body takes the pointer while the others are
// frozen. Every way out (Escape, "完成", a press on the empty canvas, the
// start of a presentation, the module going away) ends here.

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

  exitInside = (): void => {
    this.board.update({ insideId: null });
  };
}
