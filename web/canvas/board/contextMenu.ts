// The board's one context menu: where it opens and when. Its entries are
// built by menus.ts for the item under the right-click.

import { canvasPoint } from '../interaction/interaction';
import type { ContextMenuItem } from '../views/CanvasContextMenu';
import type { BoardCore } from './core';
import type { PointerInteractions } from './pointer';

export class BoardContextMenu {
  constructor(
    private readonly board: BoardCore,
    private readonly pointer: PointerInteractions,
  ) {}

  /**
   * Takes the right-click from the page and from everything beneath; only
   * while editing does a menu open (replacing an open one).
   */
  openContextMenu(event: Pick<MouseEvent, 'clientX' | 'clientY' | 'preventDefault' | 'stopPropagation'>, items: readonly ContextMenuItem[]): void {
    event.preventDefault();
    event.stopPropagation();
    const board = this.board;
    if (!board.editing) return;
    if (this.pointer.active) this.pointer.endInteraction();
    const rect = board.rect();
    const point = canvasPoint(event, rect ?? { left: 0, top: 0 });
    board.update({ contextMenu: { x: point.x, y: point.y, items } });
  }

  closeContextMenu = (): void => {
    this.board.update({ contextMenu: null });
  };
}
