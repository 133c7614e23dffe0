// The stored board set in, a usable set out, or null when nothing usable is
// stored. Never fails. The list is not cut to 8 and repeated ids stay.

import { finiteOr, isObject, isText, member, normalizeLayout } from '../model/index';
import { unnamedBoardName, type CanvasBoard, type CanvasBoardSet } from './boards';

export function readBoardSet(value: unknown): CanvasBoardSet | null {
  if (!isObject(value)) return null;
  const stored = member(value, 'boards');
  if (!Array.isArray(stored)) return null;
  const boards: CanvasBoard[] = [];
  for (const entry of stored) {
    if (!isObject(entry)) continue;
    const id = member(entry, 'id');
    if (!isText(id) || id.trim() === '') continue;
    const name = member(entry, 'name');
    boards.push({
      id,
      // Stored names are kept whole; only names set here are cut to 16.
      name: isText(name) && name.trim() !== '' ? name.trim() : unnamedBoardName,
      layout: normalizeLayout(member(entry, 'layout'), { allowEmpty: true }),
      updatedAt: finiteOr(member(entry, 'updatedAt'), 0),
    });
  }
  if (boards.length === 0) return null;
  const activeId = member(value, 'activeId');
  const named = isText(activeId) && boards.some((board) => board.id === activeId);
  return { activeId: named ? activeId : boards[0].id, boards };
}
