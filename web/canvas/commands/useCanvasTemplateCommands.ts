// The template and board commands of the canvas. The hook holds no state: it
// reads the persistence's values of the latest render and changes them only
// through its setters. Board switches, additions and removals set the board
// set and the live workspace in the same turn, so the board never draws one
// without the other. Outcomes are status lines; nothing here throws.

import { useCallback, useMemo, type MutableRefObject } from 'react';
import { confirmDialog } from '../../host/hostAdapter';
import type { CanvasFocusRequest, CanvasTarget } from '../../shell/canvasRequests';
import {
  activeBoard,
  addBoard,
  removeBoard,
  renameBoard,
  switchBoard,
  syncActiveBoard,
  type CanvasBoardSet,
} from '../boards/index';
import { copyLayout, defaultCamera, type CanvasLayout, type Workspace } from '../model/index';
import {
  builtinCanvasTemplates,
  instantiateTemplate,
  layoutToTemplate,
  maxUserTemplates,
  userTemplateId,
  type CanvasTemplate,
} from '../templates/index';
import { frameFillArea, looseFillArea, placeholderCells, placeholderModules, windowInnerSize, type WindowSize } from './placeholders';

type Update<T> = T | ((latest: T) => T);

export interface CanvasTemplateCommandsArgs {
  workspace: Workspace;
  setWorkspace: (workspace: Workspace) => void;
  boards: CanvasBoardSet;
  setBoards: (boards: Update<CanvasBoardSet>) => void;
  /** Newest first. */
  customTemplates: CanvasTemplate[];
  setCustomTemplates: (templates: Update<CanvasTemplate[]>) => void;
  setStatus: (text: string) => void;
  setCanvasFocus: (request: CanvasFocusRequest) => void;
  /** The App's request counter: raised by 1 before each request, whose nonce is the new value. */
  canvasNonce: MutableRefObject<number>;
  /** The shell's confirmation; a rejection counts as a cancel. */
  confirm?: (message: string) => Promise<boolean>;
  /** The window's inner size, for placeholders without a frame. */
  windowSize?: () => WindowSize;
  now?: () => number;
}

export interface CanvasTemplateCommands {
  allTemplates: CanvasTemplate[];
  applyTemplate: (id: string) => Promise<void>;
  saveTemplate: (name: string) => void;
  deleteTemplate: (id: string) => void;
  switchCanvasBoard: (id: string) => void;
  addCanvasBoard: () => void;
  renameCanvasBoard: (id: string, name: string) => void;
  removeCanvasBoard: (id: string) => Promise<void>;
  batchPlaceholder: (count: number, slotName: string, frameId: string | null) => void;
}

/** The workspace showing a layout; its notes stay. Records are copied, so no board shares them. */
function showing(workspace: Workspace, layout: CanvasLayout): Workspace {
  const copy = copyLayout(layout);
  return { ...workspace, modules: copy.modules, frames: copy.frames, edges: copy.edges, view: copy.view };
}

function emptyLayout(): CanvasLayout {
  return { modules: [], frames: [], edges: [], view: { ...defaultCamera } };
}

async function asked(confirm: (message: string) => Promise<boolean>, message: string): Promise<boolean> {
  try {
    return (await confirm(message)) === true;
  } catch {
    return false;
  }
}

export function useCanvasTemplateCommands(args: CanvasTemplateCommandsArgs): CanvasTemplateCommands {
  const { workspace, setWorkspace, boards, setBoards, customTemplates, setCustomTemplates, setStatus, setCanvasFocus, canvasNonce } =
    args;
  const confirm = args.confirm ?? confirmDialog;
  const windowSize = args.windowSize ?? windowInnerSize;
  const now = args.now ?? Date.now;

  const allTemplates = useMemo(() => [...builtinCanvasTemplates, ...customTemplates], [customTemplates]);

  const focus = useCallback(
    (target: CanvasTarget) => {
      canvasNonce.current += 1;
      setCanvasFocus({ type: target.type, id: target.id, nonce: canvasNonce.current });
    },
    [canvasNonce, setCanvasFocus],
  );

  const applyTemplate = useCallback(
    async (id: string) => {
      const template = allTemplates.find((candidate) => candidate.id === id);
      if (!template) {
        setStatus('这套模板已经不在了');
        return;
      }
      // Frames alone are replaced without asking: nothing on them would be lost.
      if (workspace.modules.length > 0) {
        const message = `套用「${template.name}」会替换当前画布布局（正文和便签内容不受影响），继续？`;
        if (!(await asked(confirm, message))) return;
      }
      const { frames, modules } = instantiateTemplate(template, { x: 0, y: 0 });
      setWorkspace({ ...workspace, modules, frames, edges: [], view: { ...defaultCamera } });
      setStatus(`已套用「${template.name}」，点槽位里的按钮换图`);
      // After the workspace change, so the board finds the target in the new layout.
      if (frames.length > 0) focus({ type: 'frame', id: frames[0].id });
      else if (modules.length > 0) focus({ type: 'module', id: modules[0].id });
    },
    [allTemplates, workspace, confirm, setWorkspace, setStatus, focus],
  );

  const saveTemplate = useCallback(
    (name: string) => {
      if (workspace.modules.length === 0) {
        setStatus('画布是空的，没什么可存成模板');
        return;
      }
      const template = layoutToTemplate(workspace, name, userTemplateId(now()));
      // The oldest beyond 12 go without notice.
      setCustomTemplates((latest) => [template, ...latest].slice(0, maxUserTemplates));
      setStatus(`已把当前布局存成模板「${template.name}」`);
    },
    [workspace, now, setCustomTemplates, setStatus],
  );

  const deleteTemplate = useCallback(
    (id: string) => {
      setCustomTemplates((latest) => (latest.some((template) => template.id === id) ? latest.filter((template) => template.id !== id) : latest));
      setStatus('模板已删除');
    },
    [setCustomTemplates, setStatus],
  );

  const switchCanvasBoard = useCallback(
    (id: string) => {
      if (id === boards.activeId) return;
      const { state, layout } = switchBoard(boards, id, copyLayout(workspace), now());
      const target = layout ? activeBoard(state) : undefined;
      if (!layout || !target) {
        setStatus('那块画板已经不在了');
        return;
      }
      setBoards(state);
      setWorkspace(showing(workspace, layout));
      setStatus(`已切到画板「${target.name}」`);
    },
    [boards, workspace, now, setBoards, setWorkspace, setStatus],
  );

  const addCanvasBoard = useCallback(() => {
    const refreshed = syncActiveBoard(boards, copyLayout(workspace));
    const { state, board } = addBoard(refreshed, emptyLayout(), undefined, now());
    if (!board) {
      setStatus('最多 8 块画板，先删一块再用');
      return;
    }
    setBoards(state);
    setWorkspace(showing(workspace, board.layout));
    setStatus(`已新建画板「${board.name}」（空白板）`);
  }, [boards, workspace, now, setBoards, setWorkspace, setStatus]);

  const renameCanvasBoard = useCallback(
    (id: string, name: string) => {
      // The refresh always brings a fresh copy, so the set is stored again even when the name is refused.
      setBoards((latest) => renameBoard(syncActiveBoard(latest, copyLayout(workspace)), id, name));
    },
    [workspace, setBoards],
  );

  const removeCanvasBoard = useCallback(
    async (id: string) => {
      const refreshed = syncActiveBoard(boards, copyLayout(workspace));
      const board = refreshed.boards.find((candidate) => candidate.id === id);
      if (board && (board.layout.modules.length > 0 || board.layout.frames.length > 0)) {
        const message = `删除画板「${board.name}」？上面的排版和图片会一起删掉。`;
        if (!(await asked(confirm, message))) return;
      }
      const next = removeBoard(refreshed, id);
      const shown = next === refreshed ? undefined : activeBoard(next);
      if (!shown) {
        setStatus('最后一块画板不能删');
        return;
      }
      setBoards(next);
      setWorkspace(showing(workspace, shown.layout));
      setStatus('画板已删除（内容随板一起删掉了）');
    },
    [boards, workspace, confirm, setBoards, setWorkspace, setStatus],
  );

  const batchPlaceholder = useCallback(
    (count: number, slotName: string, frameId: string | null) => {
      const frame = typeof frameId === 'string' ? workspace.frames.find((candidate) => candidate.id === frameId) : undefined;
      const area = frame ? frameFillArea(frame) : looseFillArea(workspace.view, windowSize());
      const cells = placeholderCells(count, area);
      const made = placeholderModules(workspace.modules, cells, slotName, frame?.id);
      if (made.length > 0) setWorkspace({ ...workspace, modules: [...workspace.modules, ...made] });
      setStatus(`已铺 ${made.length} 个图片占位（点空槽换图）`);
    },
    [workspace, windowSize, setWorkspace, setStatus],
  );

  return {
    allTemplates,
    applyTemplate,
    saveTemplate,
    deleteTemplate,
    switchCanvasBoard,
    addCanvasBoard,
    renameCanvasBoard,
    removeCanvasBoard,
    batchPlaceholder,
  };
}
