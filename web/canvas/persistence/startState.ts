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
  /** The stored workspace was too large to read: the live one stands in for it, and it stays in storage. */
  refused: StoredWorkspaceRefusal | null;
}

export type CanvasWrittenValue = 'workspace' | 'versionStore' | 'templates' | 'boards';

/**
 * The largest stored workspace the start reads. The board draws every module
 * it holds, and a start with 30,000 of them drew nothing for minutes; the
 * canvas is designed for a few hundred. The text is measured before anything
 * parses it, the module list after.
 */
export const maxStoredWorkspaceChars = 1_000_000;
export const maxStoredWorkspaceModules = 1_000;

export interface StoredWorkspaceRefusal {
  /** The stored text's length in characters. */
  chars: number;
  /** The stored module list's length, when the text was parsed. */
  modules: number | null;
}

/** What the board says while a refused workspace is kept in storage. */
export function refusalNotice(refusal: StoredWorkspaceRefusal): string {
  const what =
    refusal.modules !== null
      ? `存了 ${refusal.modules} 个模块，超过上限 ${maxStoredWorkspaceModules} 个`
      : `有 ${Math.ceil(refusal.chars / 10_000)} 万个字符，超过上限 ${maxStoredWorkspaceChars / 10_000} 万个`;
  return `上次的画布存档太大（${what}），这次没有载入，免得窗口卡住。存档原样留着；这块画布上的改动不会存下，除非丢掉那份存档，或者仍然载入它（画布会慢很久）。`;
}

/** The refused workspace, read when its writer asks for it all the same. */
export function readRefusedWorkspace(): Workspace {
  return normalizeWorkspace(parsed(storageGetString(storageKeys.velmoraWorkspace, '')));
}

/**
 * The value serialises as the stored one does, so the stored text reads back
 * as this very value. Saves rewriting megabytes of unchanged canvas at every
 * start; anything missing, damaged or normalised differs and is written.
 */
function readsBackAs(value: unknown, stored: unknown): boolean {
  if (stored === null || typeof stored !== 'object') return false;
  return sameJson(value, stored);
}

function parsed(text: string): unknown {
  try {
    return JSON.parse(text);
  } catch {
    return null;
  }
}

interface WorkspaceRead {
  workspace: Workspace;
  stored: unknown;
  refused: StoredWorkspaceRefusal | null;
}

/**
 * No key, an empty text or no storage: the first-run layout; text that is not
 * JSON: the workbench; a workspace over the limits: the workbench, refused.
 */
function readWorkspace(): WorkspaceRead {
  const text = storageGetString(storageKeys.velmoraWorkspace, '');
  if (text === '') return { workspace: firstRunWorkspace(), stored: null, refused: null };
  const refuse = (modules: number | null): WorkspaceRead => ({
    workspace: normalizeWorkspace(null),
    stored: null,
    refused: { chars: text.length, modules },
  });
  if (text.length > maxStoredWorkspaceChars) return refuse(null);
  const stored = parsed(text);
  const modules = stored !== null && typeof stored === 'object' ? (stored as { modules?: unknown }).modules : undefined;
  if (Array.isArray(modules) && modules.length > maxStoredWorkspaceModules) return refuse(modules.length);
  return { workspace: normalizeWorkspace(stored), stored, refused: null };
}

/** No key, an empty text or no storage: the first-run layout; text that is not JSON: the workbench. */
export function readStartWorkspace(): Workspace {
  return readWorkspace().workspace;
}

export function readCanvasStart(): CanvasStart {
  const { workspace, stored: storedWorkspace, refused } = readWorkspace();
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
  // A fresh copy always differs by identity, so the active board takes the live layout
  // (not the stand-in for a refused one: the board may hold the writer's canvas).
  const boards = refused ? read : syncActiveBoard(read, copyLayout(workspace));
  const inStorage = {
    workspace: refused !== null || readsBackAs(workspace, storedWorkspace),
    versionStore: readsBackAs(versionStore, storedVersions),
    templates: readsBackAs(templates, storedTemplates),
    boards: readsBackAs(boards, storedBoards),
  };
  return { workspace, versionStore, keyframes, templates, boards, inStorage, refused };
}
