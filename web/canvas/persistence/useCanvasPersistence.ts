// The canvas's lasting state: read once on the App's first render, written
// whole as JSON after every render that replaced a value, and at start unless
// storage already holds exactly the value read (so a missing, damaged or
// normalised value is replaced at once). No delay, no throttle. Keyframes and
// the older version stores are read only.

import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { storageKeys, storageSetJson } from '../../host/storage';
import type { CanvasBoardSet } from '../boards/index';
import type { CanvasKeyframe } from '../keyframes/index';
import type { CanvasVersion, CanvasVersionStore, Workspace } from '../model/index';
import type { CanvasTemplate } from '../templates/index';
import { readCanvasStart, type CanvasWrittenValue } from './startState';

export interface CanvasPersistence {
  workspace: Workspace;
  setWorkspace: Dispatch<SetStateAction<Workspace>>;
  canvasVersions: CanvasVersion[];
  /** Keeps its identity across renders; a result that is the current list itself changes and writes nothing. */
  setCanvasVersions: Dispatch<SetStateAction<CanvasVersion[]>>;
  canvasKeyframes: CanvasKeyframe[];
  customTemplates: CanvasTemplate[];
  setCustomTemplates: Dispatch<SetStateAction<CanvasTemplate[]>>;
  boards: CanvasBoardSet;
  setBoards: Dispatch<SetStateAction<CanvasBoardSet>>;
}

// Canvas records are mostly ids and numbers with a few Chinese titles, which
// in the escaped form take about 60 % of the quota they would otherwise. The
// version store, the templates and the boards hold nearly all of the canvas's
// storage and change only on commands, so they are written that way; the
// workspace, written at every drag step and a small share, is written as it is.
const compact = { compact: true } as const;

export function useCanvasPersistence(): CanvasPersistence {
  const [start] = useState(readCanvasStart);
  const [workspace, setWorkspace] = useState(start.workspace);
  const [versionStore, setVersionStore] = useState<CanvasVersionStore>(start.versionStore);
  const [canvasKeyframes] = useState(start.keyframes);
  const [customTemplates, setCustomTemplates] = useState(start.templates);
  const [boards, setBoards] = useState(start.boards);

  const setCanvasVersions = useCallback((next: SetStateAction<CanvasVersion[]>) => {
    setVersionStore((store) => {
      const versions = typeof next === 'function' ? next(store.versions) : next;
      return versions === store.versions ? store : { versions, imported: store.imported };
    });
  }, []);

  // Only the start's own write is ever skipped: the flag goes at the first run.
  const inStorage = useRef(start.inStorage);
  const startWriteDone = (value: CanvasWrittenValue) => {
    const skip = inStorage.current[value];
    inStorage.current[value] = false;
    return skip;
  };

  // Declared in this order, so writes due in one render go workspace, versions, templates, boards.
  useEffect(() => {
    if (!startWriteDone('workspace')) storageSetJson(storageKeys.velmoraWorkspace, workspace);
  }, [workspace]);
  useEffect(() => {
    if (!startWriteDone('versionStore')) storageSetJson(storageKeys.velmoraCanvasVersions, versionStore, compact);
  }, [versionStore]);
  useEffect(() => {
    if (!startWriteDone('templates')) storageSetJson(storageKeys.velmoraCanvasTemplates, customTemplates, compact);
  }, [customTemplates]);
  useEffect(() => {
    if (!startWriteDone('boards')) storageSetJson(storageKeys.velmoraCanvasBoards, boards, compact);
  }, [boards]);

  return {
    workspace,
    setWorkspace,
    canvasVersions: versionStore.versions,
    setCanvasVersions,
    canvasKeyframes,
    customTemplates,
    setCustomTemplates,
    boards,
    setBoards,
  };
}
