// Boards: several complete layouts, one of them live. These operations are
// pure; a set given back unchanged is the very set passed in. A stored set may
// repeat a board id: every operation acts on the first board with the id only,
// so no second board with that id is ever overwritten or lost.

import { limitTitle, nextNumberedId, type CanvasLayout } from '../model/index';

export interface CanvasBoard {
  /** "board-" + n. */
  id: string;
  name: string;
  /** Never the live workspace's own layout value, and never its notes. */
  layout: CanvasLayout;
  /** ms since 1970 when made or last left; 0 when a stored value had none. */
  updatedAt: number;
}

export interface CanvasBoardSet {
  activeId: string;
  /** In creation order; new boards go at the end. */
  boards: CanvasBoard[];
}

export const maxBoards = 8;
export const boardNameLimit = 16;
export const firstBoardId = 'board-1';
export const firstBoardName = '主画布';
export const unnamedBoardName = '未命名画板';

export function createBoard(id: string, name: string, layout: CanvasLayout, updatedAt: number = Date.now()): CanvasBoard {
  return { id, name: limitTitle(name, boardNameLimit) || unnamedBoardName, layout, updatedAt };
}

export function initialBoardSet(layout: CanvasLayout): CanvasBoardSet {
  return { activeId: firstBoardId, boards: [createBoard(firstBoardId, firstBoardName, layout)] };
}

export function nextBoardId(boards: readonly CanvasBoard[]): string {
  return nextNumberedId(
    boards.map((board) => board.id),
    'board-',
  );
}

function indexOfBoard(boards: readonly CanvasBoard[], id: string): number {
  return boards.findIndex((board) => board.id === id);
}

function replaceAt(boards: CanvasBoard[], index: number, board: CanvasBoard): CanvasBoard[] {
  return boards.map((existing, i) => (i === index ? board : existing));
}

/** The board the set names as active (the first with the id), or undefined. */
export function activeBoard(set: CanvasBoardSet): CanvasBoard | undefined {
  const index = indexOfBoard(set.boards, set.activeId);
  return index >= 0 ? set.boards[index] : undefined;
}

/**
 * The board left behind takes the live layout, stamped `now`; the layout
 * returned is the target's stored one, null when no board has the id.
 */
export function switchBoard(
  set: CanvasBoardSet,
  targetId: string,
  live: CanvasLayout,
  now: number = Date.now(),
): { state: CanvasBoardSet; layout: CanvasLayout | null } {
  const target = indexOfBoard(set.boards, targetId);
  if (target < 0) return { state: set, layout: null };
  if (targetId === set.activeId) return { state: set, layout: set.boards[target].layout };
  const leaving = indexOfBoard(set.boards, set.activeId);
  const boards = leaving < 0 ? set.boards : replaceAt(set.boards, leaving, { ...set.boards[leaving], layout: live, updatedAt: now });
  return { state: { activeId: targetId, boards }, layout: set.boards[target].layout };
}

/** Unchanged when the active board already holds this very value: the test is identity. */
export function syncActiveBoard(set: CanvasBoardSet, live: CanvasLayout): CanvasBoardSet {
  const index = indexOfBoard(set.boards, set.activeId);
  if (index < 0 || set.boards[index].layout === live) return set;
  return { ...set, boards: replaceAt(set.boards, index, { ...set.boards[index], layout: live }) };
}

/** The new board goes last and becomes active; no board once the set holds 8. */
export function addBoard(
  set: CanvasBoardSet,
  layout: CanvasLayout,
  name?: string,
  now: number = Date.now(),
): { state: CanvasBoardSet; board: CanvasBoard | null } {
  if (set.boards.length >= maxBoards) return { state: set, board: null };
  const given = typeof name === 'string' ? name.trim() : '';
  // Counted from the boards there are, so after removals a default name can repeat.
  const board = createBoard(nextBoardId(set.boards), given || `画板 ${set.boards.length + 1}`, layout, now);
  return { state: { activeId: board.id, boards: [...set.boards, board] }, board };
}

export function renameBoard(set: CanvasBoardSet, id: string, name: string): CanvasBoardSet {
  const index = indexOfBoard(set.boards, id);
  const title = limitTitle(name, boardNameLimit);
  if (index < 0 || title === '' || set.boards[index].name === title) return set;
  return { ...set, boards: replaceAt(set.boards, index, { ...set.boards[index], name: title }) };
}

/**
 * Never the last board. Removing the active board makes the one before it
 * active, or the new first board when it was first.
 */
export function removeBoard(set: CanvasBoardSet, id: string): CanvasBoardSet {
  if (set.boards.length <= 1) return set;
  const index = indexOfBoard(set.boards, id);
  if (index < 0) return set;
  const boards = set.boards.filter((_, i) => i !== index);
  if (index !== indexOfBoard(set.boards, set.activeId)) return { activeId: set.activeId, boards };
  return { activeId: boards[Math.max(0, index - 1)].id, boards };
}
