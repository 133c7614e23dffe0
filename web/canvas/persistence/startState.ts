// What the canvas starts with: every canvas key read once, in order, through
// the reader that owns its value. The workspace is read first and wins over
// the stored active board.

import { storageGetJson, storageGetString, storageKeys } from '../../host/storage';
import { initialBoardSet, readBoardSet, syncActiveBoard, type CanvasBoardSet } from '../boards/index';
import { readKeyframes, type CanvasKeyframe } from '../keyframes/index';
import {
  copyLayout,
  firstRunWorkspace,
  importLegacyVersions,
  normalizeWorkspace,
  readVersionStore,
  type CanvasVersionStore,
  type Workspace,
} from '../model/index';
import { readUserTemplates, type CanvasTemplate } from '../templates/index';
import { sameJson } from './sameJson';

export interface CanvasStart {
  workspace: Workspace;
  versionStore: CanvasVersionStore;
  keyframes: CanvasKeyframe[];
  templates: CanvasTemplate[];
  boards: CanvasBoardSet;
  /** Per written value: storage already holds exactly it, so the start need not write it again. */
  inStorage: Record<CanvasWrittenValue, boolean>;
}

export type CanvasWrittenValue = 'workspace' | 'versionStore' | 'templates' | 'boards';

/**
 * The value serialises as the stored one does, so the stored text reads back
 * as this very value. Saves rewriting megabytes of unchanged canvas at every
 * start; anything missing, damaged or normalised differs and is written.
 */
function readsBackAs(value: unknown, stored: unknown): boolean {
  if (stored === null || typeof stored !== 'object') return false;
  return sameJson(value, stored);
}

/** No key, an empty text or no storage: the first-run layout; text that is not JSON: the workbench. */
function readWorkspace(): { workspace: Workspace; stored: unknown } {
  if (storageGetString(storageKeys.velmoraWorkspace, '') === '') return { workspace: firstRunWorkspace(), stored: null };
  const stored = storageGetJson<unknown>(storageKeys.velmoraWorkspace, null);
  return { workspace: normalizeWorkspace(stored), stored };
}

/** No key, an empty text or no storage: the first-run layout; text that is not JSON: the workbench. */
export function readStartWorkspace(): Workspace {
  return readWorkspace().workspace;
}

export function readCanvasStart(): CanvasStart {
  const { workspace, stored: storedWorkspace } = readWorkspace();
  const storedVersions = storageGetJson<unknown>(storageKeys.velmoraCanvasVersions, null);
  // The older stores are read, never changed: the import remembers what it took.
  const versionStore = importLegacyVersions(readVersionStore(storedVersions), {
    snapshots: storageGetJson(storageKeys.velmoraWorkspaceSnapshots, []),
    views: storageGetJson(storageKeys.velmoraCanvasViews, []),
  });
  const keyframes = readKeyframes(storageGetJson(storageKeys.velmoraWorkspaceKeyframes, []));
  const storedTemplates = storageGetJson<unknown>(storageKeys.velmoraCanvasTemplates, null);
  const templates = readUserTemplates(storedTemplates ?? []);
  const storedBoards = storageGetJson<unknown>(storageKeys.velmoraCanvasBoards, null);
  const read = readBoardSet(storedBoards) ?? initialBoardSet(copyLayout(workspace));
  // A fresh copy always differs by identity, so the active board takes the live layout.
  const boards = syncActiveBoard(read, copyLayout(workspace));
  const inStorage = {
    workspace: readsBackAs(workspace, storedWorkspace),
    versionStore: readsBackAs(versionStore, storedVersions),
    templates: readsBackAs(templates, storedTemplates),
    boards: readsBackAs(boards, storedBoards),
  };
  return { workspace, versionStore, keyframes, templates, boards, inStorage };
}
