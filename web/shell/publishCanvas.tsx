// The root component's canvas wiring: the template and board commands over the
// App's lasting canvas state, the selection the board reports, the first-run
// starter actions, and the board element with everything it is handed. The
// App calls this on every render and places the board in the publish row.

import { useCallback, useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { createRequestLedger } from '../canvas/board/requestLedger';
import type { CanvasSelection, ModuleBodyView, StarterActions } from '../canvas/board/types';
import { useCanvasTemplateCommands, type CanvasTemplateCommands } from '../canvas/commands/index';
import { isFirstRunWorkspace, type CanvasModule, type CanvasVersion, type Workspace } from '../canvas/model/index';
import type { CanvasPersistence } from '../canvas/persistence/index';
import { useCanvasExport, type CanvasExport } from '../publish/canvasExport';
import type { ModuleBodyProps } from '../publish/moduleBody/ModuleBody';
import type { Asset, AssetMode } from '../writing/assets/assets';
import { registerCanvasCommands } from '../canvas/board/automation';
import { useCanvasImageCheck, type CanvasImageCheck } from '../publish/export/useCanvasImageCheck';
import { readLocalImageAsDataUrl } from '../writing/displayHelpers';
import type { CanvasPanels, CanvasRequests } from './canvasRequests';
import { useLayoutUndo, type LayoutUndo, type TextMarks } from './layoutUndo';
import { lazyView } from './lazyView';
import { isWelcomeDocument } from './welcome';

// The board, its inspector and the module bodies (the block editor among
// them) load the first time the publish mode is shown.
const ModuleBody = lazyView(() => import('../publish/moduleBody/ModuleBody').then((m) => m.ModuleBody));
// The board comes with its bodies loaded: no body stands as 加载中 under a first double-click.
const WorkspaceCanvas = lazyView(() =>
  Promise.all([import('../canvas/board/WorkspaceCanvas'), ModuleBody.load()]).then(([m]) => m.WorkspaceCanvas),
);
const CanvasInspector = lazyView(() => import('../canvas/inspector/CanvasInspector').then((m) => m.CanvasInspector));

export const blankStarterStatus = '空白稿：双击画布上那一屏的正文模块就能开始写';
export const boardTemplateName = '我的版式';

/** What the module bodies draw with and call, besides the workspace. */
export type ModuleBodyInputs = Pick<
  ModuleBodyProps,
  'blocks' | 'canvasSelectedId' | 'setCanvasSelectedId' | 'commitDoc' | 'openAssetPicker' | 'handlePickImageForBlock' | 'setAiPanelOpen' | 'assets' | 'applyAsset'
> & {
  /** Lets the writer pick a new picture for an image module; also the board's `onPickImageFor`. */
  replaceCanvasImage?: (module: CanvasModule) => void;
};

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
  bodies: ModuleBodyInputs;
  /** The export's code theme and target platform. */
  highlightThemeId: string;
  platformId: string;
  /** The text history, whose steps a layout replacement is ordered against. */
  textMarks: TextMarks;
}

export interface PublishCanvas {
  templateCommands: CanvasTemplateCommands;
  canvasExport: CanvasExport;
  /** The last selection the board reported; kept while the board is away. */
  canvasSelection: CanvasSelection | null;
  /** Present while the first-run cards should show. */
  starters: StarterActions | undefined;
  board: ReactNode;
  imageCheck: CanvasImageCheck;
  /** The inspector beside the board; the publish row shows it while it is open. */
  inspector: ReactNode;
  /** Ctrl+Z and its redo for a replaced layout; false leaves the key to the text. */
  layoutUndo: Pick<LayoutUndo, 'undo' | 'redo'>;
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
  const canvasExport = useCanvasExport({
    workspace,
    highlightThemeId: args.highlightThemeId,
    platformId: args.platformId,
    setStatus,
    readLocalImageAsDataUrl,
  });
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

  const layoutUndo = useLayoutUndo(workspace, setWorkspace, args.textMarks);
  const renderModule = useModuleRenderer(args.bodies, workspace, persistence.setWorkspace);
  const onVersionsChange = useCallback((list: CanvasVersion[]) => setCanvasVersions(list.slice()), [setCanvasVersions]);
  const { saveTemplate } = templateCommands;
  const onSaveTemplate = useCallback(() => saveTemplate(boardTemplateName), [saveTemplate]);
  const { setInspectorTab, setInspectorOpen } = panels;
  const onOpenTemplates = useCallback(() => {
    setInspectorTab('templates');
    setInspectorOpen(true);
  }, [setInspectorTab, setInspectorOpen]);
  // The exporter is rebuilt with every workspace; the board's handler keeps one identity.
  const exportFrame = useRef(canvasExport.exportFrame);
  exportFrame.current = canvasExport.exportFrame;
  const onExportFrame = useCallback((id: string, kind: 'html' | 'png') => void exportFrame.current(id, kind), []);
  const onPickImageFor = useCallback((module: CanvasModule) => latest.current.bodies.replaceCanvasImage?.(module), []);

  const { storedWorkspaceNotice, dropStoredWorkspace, loadStoredWorkspace } = persistence;
  const storedNotice = useMemo(
    () =>
      storedWorkspaceNotice === null
        ? undefined
        : { text: storedWorkspaceNotice, onDrop: dropStoredWorkspace, onLoad: loadStoredWorkspace },
    [storedWorkspaceNotice, dropStoredWorkspace, loadStoredWorkspace],
  );
  const board = (
    <WorkspaceCanvas
      workspace={workspace}
      onChange={setWorkspace}
      onLayoutReplaced={layoutUndo.record}
      renderModule={renderModule}
      onNotice={setStatus}
      versions={persistence.canvasVersions}
      onVersionsChange={onVersionsChange}
      keyframes={persistence.canvasKeyframes}
      onOpenTemplates={onOpenTemplates}
      onSaveTemplate={onSaveTemplate}
      onExportFrame={onExportFrame}
      onPickImageFor={args.bodies.replaceCanvasImage ? onPickImageFor : undefined}
      onEnhanceImage={args.onEnhanceImage}
      previewRequest={requests.previewRequest}
      command={requests.canvasCommand}
      focusRequest={requests.canvasFocus}
      onSelectionChange={setCanvasSelection}
      zen={panels.zen}
      onToggleZen={panels.toggleZen}
      hotkeysEnabled={!args.overlayOpen}
      starters={starters}
      storedNotice={storedNotice}
      requestLedger={requestLedger}
    />
  );

  useEffect(() => registerCanvasCommands(requests.runCanvasCommand), [requests.runCanvasCommand]);
  const imageCheck = useCanvasImageCheck({ workspace, setWorkspace, setStatus, readLocalImageAsDataUrl });
  const inspector = (
    <CanvasInspector
      workspace={workspace}
      onChange={setWorkspace}
      selection={canvasSelection}
      tab={panels.inspectorTab}
      onTab={setInspectorTab}
      onFocus={requests.requestCanvasFocus}
      onCommand={requests.runCanvasCommand}
      onNotice={setStatus}
      onClose={() => setInspectorOpen(false)}
      onPickImage={onPickImageFor}
      onEnhanceImage={(module) => args.onEnhanceImage?.(module)}
      onExportFrame={onExportFrame}
      onExportPanorama={(kind) => void canvasExport.exportPanorama(kind)}
      onBatchPlaceholder={templateCommands.batchPlaceholder}
      imageHealth={imageCheck.imageHealth}
      onCheckImages={() => void imageCheck.checkCanvasImages()}
      onRemoveMissing={imageCheck.removeMissingImages}
      onClearEmptySlots={imageCheck.clearEmptySlots}
      templates={templateCommands.allTemplates}
      onApplyTemplate={(id) => void templateCommands.applyTemplate(id)}
      onSaveTemplate={saveTemplate}
      onDeleteTemplate={templateCommands.deleteTemplate}
      boards={persistence.boards}
      onSwitchBoard={templateCommands.switchCanvasBoard}
      onAddBoard={templateCommands.addCanvasBoard}
      onRenameBoard={templateCommands.renameCanvasBoard}
      onRemoveBoard={(id) => void templateCommands.removeCanvasBoard(id)}
    />
  );

  return { templateCommands, canvasExport, canvasSelection, starters, board, imageCheck, inspector, layoutUndo };
}

/**
 * The board's `renderModule`: a `ModuleBody` for each module. It keeps one
 * identity while nothing the bodies draw changes (the document's blocks, the
 * selected block, the assets, the notes), so a drag or a pan renders no body
 * again; the callbacks reach the App's latest ones through a ref.
 */
function useModuleRenderer(
  bodies: ModuleBodyInputs,
  workspace: Workspace,
  setWorkspace: CanvasPersistence['setWorkspace'],
): (module: CanvasModule, view: ModuleBodyView) => ReactNode {
  const latest = useRef(bodies);
  latest.current = bodies;
  const calls = useMemo(
    () => ({
      setCanvasSelectedId: (id: string | null) => latest.current.setCanvasSelectedId(id),
      commitDoc: (text: string) => latest.current.commitDoc(text),
      openAssetPicker: () => latest.current.openAssetPicker(),
      handlePickImageForBlock: () => latest.current.handlePickImageForBlock?.(),
      setAiPanelOpen: (open: boolean) => latest.current.setAiPanelOpen(open),
      replaceCanvasImage: (module: CanvasModule) => latest.current.replaceCanvasImage?.(module),
      applyAsset: (asset: Asset, mode: AssetMode) => latest.current.applyAsset(asset, mode),
    }),
    [],
  );
  const { blocks, canvasSelectedId, assets } = bodies;
  const canPickForBlock = bodies.handlePickImageForBlock !== undefined;
  // Of the workspace the bodies read only the notes (the notes module); the
  // rest changes at every drag step and must not renew the renderer.
  const latestWorkspace = useRef(workspace);
  latestWorkspace.current = workspace;
  const { notes } = workspace;
  return useCallback(
    (module: CanvasModule, view: ModuleBodyView) => (
      <ModuleBody
        module={module}
        blocks={blocks}
        canvasSelectedId={canvasSelectedId}
        setCanvasSelectedId={calls.setCanvasSelectedId}
        commitDoc={calls.commitDoc}
        openAssetPicker={calls.openAssetPicker}
        handlePickImageForBlock={canPickForBlock ? calls.handlePickImageForBlock : undefined}
        workspace={latestWorkspace.current}
        setWorkspace={setWorkspace}
        setAiPanelOpen={calls.setAiPanelOpen}
        replaceCanvasImage={calls.replaceCanvasImage}
        assets={assets}
        applyAsset={calls.applyAsset}
        editingInside={view.inside}
      />
    ),
    // `notes` renews the renderer so that the notes body shows the new text.
    [blocks, canvasSelectedId, assets, notes, canPickForBlock, calls, setWorkspace],
  );
}
