// The pending link: the module a link is being drawn from. A press on another
// module ends it in an edge "关联"; any release, the toggle and a presentation
// drop it.

import { addEdge } from '../model/index';
import type { BoardCore } from './core';

export const linkLabel = '关联';

export class PendingLink {
  constructor(private readonly board: BoardCore) {}

  /** The float bar's and the menu's toggle: start from this module, or stop when it is the source already. */
  toggleLink(id: string): void {
    this.board.update({ linking: this.board.state.linking === id ? null : id });
  }

  clearLink(): void {
    this.board.update({ linking: null });
  }

  /**
   * A press on the module while a link is pending from another one: the edge
   * (unless the pair is linked already) and the link ends. False when no link
   * is pending from another module, so the press goes on as usual.
   */
  linkTo(id: string): boolean {
    const board = this.board;
    const linking = board.state.linking;
    if (linking === null || linking === id) return false;
    const edges = addEdge(board.workspace.edges, { from: linking, to: id, label: linkLabel });
    this.clearLink();
    if (edges !== board.workspace.edges) board.send({ ...board.workspace, edges });
    return true;
  }
}
