// Taking things off the board: a module with its links, a frame (its modules
// stay and lose it), one edge, and the Delete key's choice among them. No
// confirmation is asked; one whose item has gone changes nothing.

import { removeEdgeAt, removeFrame, removeModule } from '../model/index';
import type { BoardController } from './controller';

/** The module and every link from or to it. */
export function removeModuleById(board: BoardController, id: string): void {
  const ws = board.workspace;
  if (!ws.modules.some((m) => m.id === id)) return;
  const rest = removeModule(ws.modules, ws.edges, id);
  board.send({ ...ws, modules: rest.modules, edges: rest.edges });
}

/** The frame only; its modules stay and lose it. */
export function removeFrameById(board: BoardController, id: string): void {
  const ws = board.workspace;
  if (!ws.frames.some((f) => f.id === id)) return;
  const rest = removeFrame(ws.frames, ws.modules, id);
  board.send({ ...ws, frames: rest.frames, modules: rest.modules });
}

export function removeEdge(board: BoardController, index: number): void {
  const ws = board.workspace;
  if (index < 0 || index >= ws.edges.length) return;
  board.send({ ...ws, edges: removeEdgeAt(ws.edges, index) });
}

/** Delete or Backspace: the selected module with its edges, else the selected frame; never the module edited inside. */
export function removeSelected(board: BoardController): boolean {
  if (board.state.insideId !== null && board.inside.insideModule()) return false;
  const selection = board.selection.effectiveSelection();
  if (!selection) return false;
  if (selection.type === 'module') removeModuleById(board, selection.id);
  else removeFrameById(board, selection.id);
  board.selection.clearSelection();
  return true;
}
