// The canvas's lasting state: read once on the App's first render and written
// whole as JSON, at start unless storage already holds exactly the value read
// (so a missing, damaged or normalised value is replaced at once). The
// versions, templates and boards are written after every render that replaced
// them. The workspace changes at every drag, pan and wheel step: its newest
// value is held in memory at once and written when the gesture is over (the
// button comes up, or `workspaceSettleMs` pass without a change); any read of
// its key, any other write, the page going away and the close flow write it
// first (web/host/deferredWrites.ts). Keyframes and the older version stores
// are read only. A stored workspace too large to read is left in storage, and
// its key unwritten, until the writer lets it go.

import { useCallback, useEffect, useRef, useState, type Dispatch, type SetStateAction } from 'react';
import { deferWrite, flushDeferredWrite, storageKeys, storageSetJson } from '../../host/storage';
import type { CanvasBoardSet } from '../boards/index';
import type { CanvasKeyframe } from '../keyframes/index';
import type { CanvasVersion, CanvasVersionStore, Workspace } from '../model/index';
import type { CanvasTemplate } from '../templates/index';
import { readCanvasStart, readRefusedWorkspace, refusalNotice, type CanvasWrittenValue } from './startState';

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
  /** While the stored workspace was too large to read: what the board says. Its key is then never written. */
  storedWorkspaceNotice: string | null;
  /** The writer lets the refused workspace go: the live one is written over it, and from then on as usual. */
  dropStoredWorkspace: () => void;
  /** The writer wants the refused workspace all the same: it becomes the live one, written as usual from then on. */
  loadStoredWorkspace: () => void;
}

// Canvas records are mostly ids and numbers with a few Chinese titles, which
// in the escaped form take about 60 % of the quota they would otherwise. The
// version store, the templates and the boards hold nearly all of the canvas's
// storage and change only on commands, so they are written that way; the
// workspace, written at every drag step and a small share, is written as it is.
const compact = { compact: true } as const;

/** The quiet time after the last change of the workspace that ends a gesture the button did not end (the wheel, keys). */
export const workspaceSettleMs = 250;

const workspaceKey = storageKeys.velmoraWorkspace;

export function useCanvasPersistence(): CanvasPersistence {
  const [start] = useState(readCanvasStart);
  // A refused workspace stays in storage until its writer lets it go.
  const keepStored = useRef(start.refused !== null);
  const [storedWorkspaceNotice, setStoredWorkspaceNotice] = useState(() => (start.refused ? refusalNotice(start.refused) : null));
  const [workspace, setWorkspace, writeWorkspace] = useHeldWorkspace(start.workspace, keepStored);
  const dropStoredWorkspace = useCallback(() => {
    if (!keepStored.current) return;
    keepStored.current = false;
    setStoredWorkspaceNotice(null);
    writeWorkspace();
  }, [writeWorkspace]);
  const loadStoredWorkspace = useCallback(() => {
    if (!keepStored.current) return;
    const stored = readRefusedWorkspace();
    keepStored.current = false;
    setStoredWorkspaceNotice(null);
    setWorkspace(stored);
  }, [setWorkspace]);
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

  // The start's write of the workspace; its changes are written by `useHeldWorkspace`.
  useEffect(() => {
    if (!startWriteDone('workspace')) storageSetJson(workspaceKey, start.workspace);
  }, [start]);
  // Declared in this order, so writes due in one render go versions, templates, boards (a held workspace goes first).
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
    storedWorkspaceNotice,
    dropStoredWorkspace,
    loadStoredWorkspace,
  };
}

/**
 * The workspace state whose setter applies each change to the newest value at
 * once (so the held write and every reader see it) and holds the write until
 * the gesture is over. The setter keeps its identity.
 */
function useHeldWorkspace(
  initial: Workspace,
  keepStored: { readonly current: boolean },
): [Workspace, Dispatch<SetStateAction<Workspace>>, () => void] {
  const [workspace, setState] = useState(initial);
  const newest = useRef(initial);
  const settle = useRef<ReturnType<typeof setTimeout> | null>(null);

  const held = useRef<{ write: () => void; stopSettle: () => void } | null>(null);
  if (held.current === null) {
    const stopSettle = () => {
      if (settle.current !== null) clearTimeout(settle.current);
      settle.current = null;
    };
    held.current = {
      stopSettle,
      write: () => {
        stopSettle();
        if (!keepStored.current) storageSetJson(workspaceKey, newest.current);
      },
    };
  }
  const { write, stopSettle } = held.current;

  const setWorkspace = useCallback(
    (next: SetStateAction<Workspace>) => {
      const value = typeof next === 'function' ? next(newest.current) : next;
      if (Object.is(value, newest.current)) return;
      newest.current = value;
      setState(value);
      deferWrite(workspaceKey, write);
      stopSettle();
      settle.current = setTimeout(() => flushDeferredWrite(workspaceKey), workspaceSettleMs);
    },
    [write, stopSettle],
  );

  useEffect(() => {
    // A release ends a drag, a resize or a pan; the board's own release
    // handler runs after this one and may change the workspace once more.
    const onRelease = () => void setTimeout(() => flushDeferredWrite(workspaceKey), 0);
    window.addEventListener('mouseup', onRelease, true);
    return () => {
      window.removeEventListener('mouseup', onRelease, true);
      stopSettle();
      flushDeferredWrite(workspaceKey);
    };
  }, [stopSettle]);

  return [workspace, setWorkspace, write];
}
