// Saving the layout as a version and going back to one, with their notices.
// The list is the App's: the board hands the new one to onVersionsChange.

import {
  addVersion,
  canRestoreVersion,
  createVersion,
  maxVersions,
  removeVersion,
  renameVersion,
  restoreModeLabels,
  restoreVersion,
  type CanvasVersion,
  type RestoreMode,
} from '../model/index';
import type { BoardController } from './controller';

export function saveCanvasVersion(board: BoardController, title: string): void {
  const versions = board.props.versions ?? [];
  if (versions.length >= maxVersions) {
    board.notice(`版本已存满 ${maxVersions} 版，先删一版再存`);
    return;
  }
  // Without a receiver nothing is saved, so nothing is announced either.
  const onVersionsChange = board.props.onVersionsChange;
  if (!onVersionsChange) return;
  const version = createVersion(board.workspace, versions, { title });
  onVersionsChange(addVersion(versions, version));
  board.notice(`已存版本「${version.title}」`);
}

export function restoreCanvasVersion(board: BoardController, version: CanvasVersion, mode: RestoreMode): void {
  if (!canRestoreVersion(version, mode)) {
    board.notice('这一版只存了镜头，换「只回镜头」再按');
    return;
  }
  board.send(restoreVersion(board.workspace, version, mode));
  board.notice(`已回到「${version.title}」（${restoreModeLabels[mode]}）`);
}

export function deleteCanvasVersion(board: BoardController, id: string): void {
  const versions = board.props.versions ?? [];
  const next = removeVersion(versions, id);
  if (next !== versions) board.props.onVersionsChange?.(next);
}

export function renameCanvasVersion(board: BoardController, id: string, title: string): void {
  const versions = board.props.versions ?? [];
  const next = renameVersion(versions, id, title);
  if (next !== versions) board.props.onVersionsChange?.(next);
}
