// The root component's canvas wiring: the template and board commands over the
// App's lasting canvas state, the selection the board reports, the first-run
// starter actions, and the board element with everything it is handed. The
// App calls this on every render and places the board in the publish row.

import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { createRequestLedger, WorkspaceCanvas, type CanvasSelection, type StarterActions } from '../canvas/board/index';
import { useCanvasTemplateCommands, type CanvasTemplateCommands } from '../canvas/commands/index';
import { isFirstRunWorkspace, type CanvasModule, type CanvasVersion } from '../canvas/model/index';
import type { CanvasPersistence } from '../canvas/persistence/index';
import { ModuleBody } from '../canvas/standins/ModuleBody';
import { useCanvasExport, type CanvasExport } from '../canvas/standins/canvasExport';
import type { CanvasPanels, CanvasRequests } from './canvasRequests';
import { isWelcomeDocument } from './welcome';

export const blankStarterStatus = '空白稿：双击画布上那一屏的正文模块就能开始写';
export const boardTemplateName = '我的版式';

export interface PublishCanvasArgs {
  /** The App's `useCanvasPersistence`. */
  persistence: CanvasPersistence;
  doc: string;
  requests: CanvasRequests;
  panels: CanvasPanels;
  /** Any of the App's overlays is open: the board's editing keys rest. */
  overlayOpen: boolean;
  setStatus: (text: string | null) => void;
  openDetail: () => void;
  openImport: () => void;
  /** The App's `enhanceCanvasImage`. */
  onEnhanceImage?: (module: CanvasModule) => void;
}

export interface PublishCanvas {
  templateCommands: CanvasTemplateCommands;
  canvasExport: CanvasExport;
  /** The last selection the board reported; kept while the board is away. */
  canvasSelection: CanvasSelection | null;
  /** Present while the first-run cards should show. */
  starters: StarterActions | undefined;
  board: ReactNode;
}

/** The first-run cards show until one is used, while the welcome text and the first-run layout are untouched. */
export function startersShown(used: boolean, doc: string, workspace: Parameters<typeof isFirstRunWorkspace>[0]): boolean {
  return !used && isWelcomeDocument(doc) && isFirstRunWorkspace(workspace);
}

export function usePublishCanvas(args: PublishCanvasArgs): PublishCanvas {
  const { persistence, requests, panels, setStatus } = args;
  const { workspace, setWorkspace, setCanvasVersions } = persistence;
  const templateCommands = useCanvasTemplateCommands({
    workspace,
    setWorkspace,
    boards: persistence.boards,
    setBoards: persistence.setBoards,
    customTemplates: persistence.customTemplates,
    setCustomTemplates: persistence.setCustomTemplates,
    setStatus,
    setCanvasFocus: requests.setCanvasFocus,
    canvasNonce: requests.canvasNonce,
  });
  const canvasExport = useCanvasExport({ workspace, setStatus });
  const [canvasSelection, setCanvasSelection] = useState<CanvasSelection | null>(null);
  // Requests the board has acted on, kept here so that a remount never repeats one.
  const [requestLedger] = useState(createRequestLedger);

  // In memory only: a new start offers the cards again.
  const [starterUsed, setStarterUsed] = useState(false);
  const latest = useRef(args);
  latest.current = args;
  const starterActions = useMemo<StarterActions>(
    () => ({
      onGenerate: () => {
        setStarterUsed(true);
        latest.current.openDetail();
      },
      onImport: () => {
        setStarterUsed(true);
        latest.current.openImport();
      },
      onBlank: () => {
        setStarterUsed(true);
        latest.current.setStatus(blankStarterStatus);
      },
    }),
    [],
  );
  const starters = startersShown(starterUsed, args.doc, workspace) ? starterActions : undefined;

  // One identity while nothing it draws with changes, so unmoved modules keep their bodies during a drag.
  const renderModule = useCallback((module: CanvasModule) => <ModuleBody module={module} />, []);
  const onVersionsChange = useCallback((list: CanvasVersion[]) => setCanvasVersions(list.slice()), [setCanvasVersions]);
  const { saveTemplate } = templateCommands;
  const onSaveTemplate = useCallback(() => saveTemplate(boardTemplateName), [saveTemplate]);
  const { setInspectorTab, setInspectorOpen } = panels;
  const onOpenTemplates = useCallback(() => {
    setInspectorTab('templates');
    setInspectorOpen(true);
  }, [setInspectorTab, setInspectorOpen]);
  const { exportFrame } = canvasExport;
  const onExportFrame = useCallback((id: string, kind: 'html' | 'png') => void exportFrame(id, kind), [exportFrame]);

  const board = (
    <WorkspaceCanvas
      workspace={workspace}
      onChange={setWorkspace}
      renderModule={renderModule}
      onNotice={setStatus}
      versions={persistence.canvasVersions}
      onVersionsChange={onVersionsChange}
      keyframes={persistence.canvasKeyframes}
      onOpenTemplates={onOpenTemplates}
      onSaveTemplate={onSaveTemplate}
      onExportFrame={onExportFrame}
      onEnhanceImage={args.onEnhanceImage}
      previewRequest={requests.previewRequest}
      command={requests.canvasCommand}
      focusRequest={requests.canvasFocus}
      onSelectionChange={setCanvasSelection}
      zen={panels.zen}
      onToggleZen={panels.toggleZen}
      hotkeysEnabled={!args.overlayOpen}
      starters={starters}
      requestLedger={requestLedger}
    />
  );

  return { templateCommands, canvasExport, canvasSelection, starters, board };
}
