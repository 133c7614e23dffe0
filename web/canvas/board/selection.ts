// The board's selection: nothing, one module or one frame. Selecting one kind
// drops the other, whatever path the selection takes; an id whose item has
// gone selects nothing.

import { sameSelection } from './boardState';
import type { BoardCore } from './core';
import type { CanvasSelection } from './types';

export class BoardSelection {
  constructor(private readonly board: BoardCore) {}

  /** The selection as the App sees it: an id whose item is gone selects nothing. */
  effectiveSelection(): CanvasSelection | null {
    const selection = this.board.state.selection;
    if (!selection) return null;
    const { modules, frames } = this.board.workspace;
    const exists = selection.type === 'module' ? modules.some((m) => m.id === selection.id) : frames.some((f) => f.id === selection.id);
    return exists ? selection : null;
  }

  select(selection: CanvasSelection | null): void {
    if (sameSelection(selection, this.board.state.selection)) return;
    this.board.update({ selection });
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
}
