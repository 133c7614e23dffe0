// The root component: the one owner of the state that more than one part of
// the front end touches. It calls the hooks in a fixed order (which also fixes
// the order of their effects), derives what the parts share from the
// document, and draws the page through AppFrame.
import { useCallback, useEffect, useRef, useState } from 'react';
import { AiConnectionDialog, AiImagePanel, AiWorkbench, DetailDialog, TaskBar, useAiTasks, useDetailGenerator, useLlmKeyPresent } from '../ai';
import { useCanvasPersistence } from '../canvas/persistence';
import { saveHighlightThemeId } from '../convert';
import '../host/automation';
import '../publish/automation';
import '../publish/canvasExport/automation';
import { useProductDetailLoader } from '../publish/detail';
import { PictureFolder } from '../publish/imageSource';
import { AboutDialog, exportDiagnosticsFile } from './AboutDialog';
import { useAboutAccount } from '../services/account/account';
import { AppFrame } from './AppFrame';
import { activeViewModeOf, useAppState, useDerivedValues, useDocumentEdits, useVersionsReload } from './appState';
import { useCanvasOperations } from './canvasOperations';
import { useCanvasPanels, useCanvasRequests } from './canvasRequests';
import { ClosePrompt, useCloseCheck, useClosePrompt } from './ClosePrompt';
import { installCrashReporter } from '../services/diagnostics/crashReport';
import { useDirtyReporting, useDocumentFlow, useOpenFileRequests, type DocumentFlow } from './documentFlow';
import { acknowledgeRestoredDraft, draftIsSafe, draftKey, migratedDraftLine, useAutosave, useWaitingDrafts } from './drafts';
import { useOverlayFlags } from './modal';
import { overlayOpenOf } from './overlayState';
import { publishDocumentSnapshot } from './recoveryDraft';
import { RenderFaultProbe } from './renderFault';
import { saveModeLayout, usePlatformTarget, useStoredShellMode } from './shellMode';
import {
  allowsEditShortcuts,
  buildShortcutMap,
  shortcutScopeActive,
  usePaletteKey,
  useShortcuts,
  welcomeShortcutHint,
  type ShortcutActions,
} from './shortcuts';
import { nextSidebarWidth, nextSplitRatio } from './Splitter';
import { useAlertBar, useStatusLine, useStorageFailureAlert } from './status';
import { migrateLegacyStorageKeys } from '../host/storage';
import { DisplaySettings, useAppTheme } from './theme';
import type { EditorHandle } from '../writing/editorHandle';
import { EditorPane } from '../writing/EditorPane';
import { useEditorPrefs } from '../writing/editorPrefs';
import { PreviewPane } from '../writing/PreviewPane';
import { createContentOperations } from './contentOperations';
import { useUndoHistory } from './undoHistory';
import { useUpdater } from '../services/update/update';
import { WelcomeDialog } from './WelcomeDialog';
import { useDelivery } from './delivery';
import { hostAdapter } from '../host/hostAdapter';
import { documentCommands } from '../writing/toolbar/documentCommands';
import { EmojiPicker } from '../writing/toolbar/EmojiPicker';
import { Toolbar } from '../writing/toolbar/Toolbar';
import { loadToolbarConfig } from '../writing/toolbar/toolbarConfig';
import { insertAtSelection } from '../writing/textOperations';
import { StatusBar } from '../writing/status/StatusBar';
import { useFind } from './find';
import { useAssetList } from '../writing/assets/assetList';
import { useSnippetList } from '../writing/snippets/snippetList';
import { AssetPickerMount } from './AssetPickerMount';
import { WritingSidebar } from './WritingSidebar';
import { useHeldUntilFirstPaint } from './firstPaint';
import { shortDocument } from '../writing/previewRender';
import { ImportDialog } from '../writing/import/ImportDialog';
import { usePublishCanvas } from './publishCanvas';
import { shellPalette } from './shellPalette';

const reuseNote = '来自生成历史：没有重新调 AI，价格与描述可能已经过时';
const backFromAiSettings = 'AI 配置页已关闭。回去点「生成并载入」就行，句子给你留着了。';

export function App() {
  const { platformId, setPlatformId, adapter } = usePlatformTarget();
  const { shellMode, setShellMode } = useStoredShellMode();
  const overlays = useOverlayFlags();
  const tasks = useAiTasks();
  // Read from the secret store after the first screen: the workbench's badge follows it.
  const chatKeyPresent = useLlmKeyPresent();
  const state = useAppState();
  const canvas = useCanvasRequests();
  const canvasPanels = useCanvasPanels();
  const canvasState = useCanvasPersistence();
  const { doc, setDoc, diskText, filePath, viewMode, sidebarOpen, focusMode, setFocusMode, paletteOpen, setPaletteOpen } = state;
  const history = useUndoHistory(state.initial.doc);
  const { commitDoc, commitTyped, replaceDoc, setDocState, lastEdit, latestText } = useDocumentEdits(setDoc, history);
  // The document operations are made further down; the detail loader reaches them when a detail arrives.
  const flowRef = useRef<DocumentFlow | null>(null);
  const replaceAsUntitled = useCallback((text: string) => flowRef.current?.replaceAsUntitled(text), []);
  const prefs = useEditorPrefs();
  // The slot the mounted editor puts its handle in.
  const editor = useRef<EditorHandle | null>(null);
  const theme = useAppTheme();
  const statusLine = useStatusLine();
  const { setStatus } = statusLine;
  const [toolbarConfig, setToolbarConfig] = useState(loadToolbarConfig);

  const derived = useDerivedValues(doc, diskText, filePath, platformId, adapter, shellMode, lastEdit.current, state.highlightThemeId);
  const { dirty } = derived;
  // Held for the whole run: a generation may end long after its dialog closed.
  const detail = useProductDetailLoader({
    doc,
    fileName: derived.fileName,
    filePath,
    commitDoc,
    replaceDocument: replaceAsUntitled,
    setShellMode,
    setVersions: state.setVersions,
    aiPanelOpen: overlays.aiPanelOpen,
    setAiPanelOpen: overlays.setAiPanelOpen,
    setCanvasSelectedId: state.setCanvasSelectedId,
    setStatus,
  });
  // One generator for the whole run, on the one task list.
  const generator = useDetailGenerator({
    tasks,
    onReady: detail.handleDetailReady,
    onRecord: detail.recordDetail,
    onDone: () => detail.setDetailOpen(false),
  });
  const activeViewMode = activeViewModeOf(viewMode);
  const overlayOpen = overlayOpenOf({
    assetPickerOpen: state.assetPicker !== null,
    paletteOpen,
    aiPanelOpen: overlays.aiPanelOpen,
    llmPanelOpen: overlays.llmPanelOpen,
    linkOpen: overlays.linkOpen,
    qrOpen: overlays.qrOpen,
    importOpen: overlays.importOpen,
    aboutOpen: state.aboutOpen,
    detailOpen: detail.detailOpen,
    welcomeOpen: state.welcomeOpen,
  });

  // Kept outside the tree so that after a render failure the recovery
  // screen can still tell whether anything unsaved would be lost.
  publishDocumentSnapshot({ doc, diskText, filePath, dirty });

  useVersionsReload(filePath, state.setVersions);
  // Written back once at start (normalised) and after every change.
  useEffect(() => saveModeLayout({ tri: viewMode, sidebar: sidebarOpen }), [viewMode, sidebarOpen]);

  // The document as it stands now, ahead of the render that shows it: what a
  // close and the page going away write into the draft and judge.
  const liveDocument = () => ({ doc: history.text(), filePath: state.liveFilePath.current, diskText: state.liveDiskText.current });
  const autosave = useAutosave({ doc, filePath, diskText, setSavedAt: state.setSavedAt, live: liveDocument });
  const panesHeld = useHeldUntilFirstPaint(doc.length > shortDocument);

  const { alertText, setAlert } = useAlertBar();

  useEffect(() => {
    const lines = migrateLegacyStorageKeys();
    // The one legacy key is the toolbar's.
    if (lines.length > 0) setToolbarConfig(loadToolbarConfig());
    if (state.initial.migrated) lines.push(migratedDraftLine);
    if (lines.length > 0) setStatus(`已迁移旧设置：${lines.join(' / ')}`);
  }, [state.initial.migrated, setStatus]);

  const canvasOperations = useCanvasOperations({
    workspace: canvasState.workspace,
    setWorkspace: canvasState.setWorkspace,
    setShellMode,
    setStatus,
    setPreviewRequest: canvas.setPreviewRequest,
    blocks: derived.blocks,
    canvasSelectedId: state.canvasSelectedId,
    commitDoc,
  });

  useStorageFailureAlert(setAlert);

  const { snippets, setSnippets } = useSnippetList();
  const { assets, setAssets } = useAssetList();
  const content = createContentOperations({
    doc,
    platformId,
    highlightThemeId: state.highlightThemeId,
    preview: derived.writingConversion,
    editor,
    commitDoc,
    replaceDoc,
    setStatus,
    toolbarConfig,
    setToolbarConfig,
    dirty,
    setSnippets,
    setAssets,
    shellMode,
    setShellMode,
    setImportOpen: overlays.setImportOpen,
  });
  useEffect(() => installCrashReporter(), []);

  const flow = useDocumentFlow({
    doc,
    diskText,
    dirty,
    filePath,
    setDocState,
    replaceDoc,
    setDiskText: state.setDiskText,
    setFilePath: state.setFilePath,
    setDraftRestored: state.setDraftRestored,
    history,
    setVersions: state.setVersions,
    setRecent: state.setRecent,
    setShellMode,
    setStatus,
    setAlert,
    editor,
    latestText,
    restoredDraft: state.initial.draftRestored
      ? { path: state.initial.filePath, diskHash: state.initial.restoredDiskHash }
      : null,
    autosave,
  });
  flowRef.current = flow;
  const waiting = useWaitingDrafts(draftKey(filePath));
  // The title, the page's leave guard (in a plain browser the only guard
  // against leaving unsaved text) and the host's unsaved flag follow dirty.
  useDirtyReporting(derived.fileName, dirty);
  const closePrompt = useClosePrompt({
    handleSave: flow.handleSave,
    flushDraft: () => draftIsSafe(autosave.flush()),
    closePromptOpen: state.closePromptOpen,
    setClosePromptOpen: state.setClosePromptOpen,
  });
  useCloseCheck(() => {
    autosave.flush();
    const now = liveDocument();
    return now.doc !== now.diskText;
  });
  useOpenFileRequests(flow.handleOpenFileRequest);

  const updater = useUpdater({ setStatus, setAlert });
  const { account, setAccount } = useAboutAccount(state.aboutOpen);

  // The toolbar's commands; the keyboard map calls some of them.
  const commands = documentCommands({
    handleNew: flow.handleNew,
    handleOpen: flow.handleOpen,
    handleSave: flow.handleSave,
    history,
    setDocState,
    editor,
    applyEdit: content.applyEdit,
    doc,
    commitDoc,
    setStatus,
    setFindOpen: state.setFindOpen,
    setLinkDraft: state.setLinkDraft,
    setWelcomeOpen: state.setWelcomeOpen,
    setAboutOpen: state.setAboutOpen,
    setImportOpen: overlays.setImportOpen,
    setQrOpen: overlays.setQrOpen,
    setMode: state.setMode,
    appMode: activeViewMode,
    theme,
    setSidebarOpen: state.setSidebarOpen,
    setFocusMode,
    pickImage: () => hostAdapter.pickImage(),
  });

  const findBar = useFind({
    doc,
    shown: state.findOpen && shellMode === 'writing' && activeViewMode !== 'preview',
    setFindOpen: state.setFindOpen,
    findQuery: state.findQuery,
    setFindQuery: state.setFindQuery,
    findIndex: state.findIndex,
    setFindIndex: state.setFindIndex,
    showFindMatch: content.showFindMatch,
    markFindHits: content.markFindHits,
    returnToEditor: (offset) => (offset === null ? editor.current?.focus() : content.jumpToOffset(offset)),
  });

  // The keyboard map. Undo and redo replace the text without recording it.
  const scope = { shellMode, overlayOpen };
  const shortcutActions: ShortcutActions = {
    handleSave: flow.handleSave,
    saveDocumentAs: flow.saveDocumentAs,
    handleOpen: flow.handleOpen,
    handleNew: flow.handleNew,
    bold: commands.bold,
    italic: commands.italic,
    link: commands.link,
    // In publish mode a replaced layout newer than the text's last step is taken back first.
    undo: () => (shellMode === 'publish' && publishCanvas.layoutUndo.undo()) || commands.undo!(),
    redo: () => (shellMode === 'publish' && publishCanvas.layoutUndo.redo()) || commands.redo!(),
    setFindOpen: state.setFindOpen,
    setShellMode,
    paletteOpen,
    setPaletteOpen,
    findOpen: state.findOpen,
    focusMode,
    setFocusMode,
    editorShortcutsActive: shortcutScopeActive('editor', scope),
    editShortcutsActive: allowsEditShortcuts(scope),
  };
  useShortcuts(buildShortcutMap(shortcutActions));

  // The palette key has a listener of its own.
  usePaletteKey(setPaletteOpen);

  const delivery = useDelivery({
    platformId,
    setPlatformId,
    adapter,
    doc,
    fileName: derived.fileName,
    writingHtml: derived.writingHtml,
    writingHtmlSource: derived.writingHtmlSource,
    canvasBodyHtml: derived.canvasBodyHtml,
    canvasBodySource: derived.canvasBodySource,
    blocks: derived.blocks,
    blocksCurrent: shellMode === 'publish',
    documentFolder: derived.documentFolder,
    totalChars: derived.wordCount.total,
    imageCount: derived.imageCount,
    highlightThemeId: state.highlightThemeId,
    setStatus,
    overlays,
    linkDraft: state.linkDraft,
    setLinkDraft: state.setLinkDraft,
    copies: content,
    insertImage: content.insertImage,
    placeImageOnCanvas: canvasOperations.placeImageOnCanvas,
    insertLink: content.insertLink,
  });

  const publishCanvas = usePublishCanvas({
    persistence: canvasState,
    doc,
    requests: canvas,
    panels: canvasPanels,
    overlayOpen,
    setStatus,
    openDetail: () => detail.setDetailOpen(true),
    openImport: () => overlays.setImportOpen(true),
    onEnhanceImage: (module) => void canvasOperations.enhanceCanvasImage(module),
    bodies: {
      blocks: derived.blocks,
      canvasSelectedId: state.canvasSelectedId,
      setCanvasSelectedId: state.setCanvasSelectedId,
      commitDoc,
      openAssetPicker: () => state.setAssetPicker({ mode: 'canvas', kind: 'all' }),
      setAiPanelOpen: overlays.setAiPanelOpen,
      assets,
      applyAsset: (asset, mode) => void content.applyAsset(asset, mode),
      replaceCanvasImage: (module) => void canvasOperations.replaceCanvasImage(module),
      handlePickImageForBlock: () => void canvasOperations.handlePickImageForBlock(),
    },
    highlightThemeId: state.highlightThemeId,
    platformId,
    textMarks: history,
  });

  const { palette, rail } = shellPalette({
    paletteOpen,
    panels: canvasPanels,
    runCanvasCommand: canvas.runCanvasCommand,
    setPaletteOpen,
    customTemplates: canvasState.customTemplates,
    applyTemplate: (id) => void publishCanvas.templateCommands.applyTemplate(id),
    boards: canvasState.boards,
    addCanvasBoard: publishCanvas.templateCommands.addCanvasBoard,
    switchCanvasBoard: publishCanvas.templateCommands.switchCanvasBoard,
    isMarkdownDelivery: derived.isMarkdownDelivery,
    handleCopyCanvas: () => void content.handleCopyCanvas(),
    handleExport: (kind, source) => void delivery.dispatcher.handleExport(kind, source),
    exportPanorama: (kind) => void publishCanvas.canvasExport.exportPanorama(kind),
    canvasSelection: publishCanvas.canvasSelection,
    exportFrame: (id, kind) => void publishCanvas.canvasExport.exportFrame(id, kind),
    setAiPanelOpen: overlays.setAiPanelOpen,
    setDetailOpen: detail.setDetailOpen,
    theme,
    setShellMode,
  });

  const { setSplitRatio } = state;
  const { update: updatePrefs } = prefs;
  const onSidebarDrag = useCallback(
    (dx: number) => updatePrefs('sidebarWidth', (width) => nextSidebarWidth(Number(width), dx)),
    [updatePrefs],
  );
  const onSplitDrag = useCallback((dx: number) => setSplitRatio((ratio) => nextSplitRatio(ratio, dx)), [setSplitRatio]);

  return (
    <AppFrame
      shellMode={shellMode}
      onSelectMode={setShellMode}
      focusMode={focusMode}
      onLeaveFocus={() => setFocusMode(false)}
      overlayOpen={overlayOpen}
      paletteOpen={paletteOpen}
      detailOpen={detail.detailOpen}
      onOpenDetail={() => detail.setDetailOpen(true)}
      llmPanelOpen={overlays.llmPanelOpen}
      onOpenLlm={() => overlays.setLlmPanelOpen(true)}
      assistant={
        <AiWorkbench
          recent={state.recent}
          detailReady={chatKeyPresent}
          onOpenDoc={() => setShellMode('writing')}
          onOpenPublish={() => setShellMode('publish')}
          onOpenAiPanel={() => overlays.setAiPanelOpen(true)}
          onOpenDetail={() => detail.setDetailOpen(true)}
          onOpenOutput={content.appendOutputImage}
          onOpenRecent={(path) => void flow.openRecentFile(path)}
        />
      }
      draftRestored={state.draftRestored}
      onDismissDraft={() =>
        acknowledgeRestoredDraft({ filePath, setDraftRestored: state.setDraftRestored, handleNew: flow.handleNew, autosave })
      }
      onDiscardDraft={() => void flow.discardRestoredDraft()}
      waitingDrafts={{
        drafts: waiting.list,
        onOpen: (stored) => void flow.openWaitingDraft(stored).then(waiting.refresh),
        onRemove: (stored) => void flow.removeWaitingDraft(stored).then(waiting.refresh),
      }}
      alertText={alertText}
      onCloseAlert={() => setAlert(null)}
      status={statusLine.status}
      pendingUpdate={updater.pendingUpdate}
      updating={updater.updating}
      onInstallUpdate={() => void updater.handleInstallUpdate()}
      onDismissUpdate={() => updater.setPendingUpdate(null)}
      taskBar={
        <TaskBar
          tasks={tasks.list}
          onCancel={(id) => (id === generator.task?.id ? generator.cancel() : tasks.finish(id, 'canceled', '已取消'))}
          onRemove={tasks.remove}
          onClearFinished={tasks.clearFinished}
        />
      }
      toolbar={
        <Toolbar
          config={toolbarConfig}
          actions={commands}
          onToggleItem={content.toggleToolbarItem}
          emojiPanel={<EmojiPicker onPick={(emoji) => content.applyEdit((t, s) => insertAtSelection(t, s, emoji))} />}
          fontSettings={
            <DisplaySettings
              prefs={prefs.prefs}
              update={prefs.update}
              highlightThemeId={state.highlightThemeId}
              onPickHighlight={(id) => {
                saveHighlightThemeId(id);
                state.setHighlightThemeId(id);
              }}
              open={state.displaySettingsOpen}
              onToggle={() => state.setDisplaySettingsOpen((open) => !open)}
              onClose={() => state.setDisplaySettingsOpen(false)}
            />
          }
          extras={delivery.writingBar}
        />
      }
      statusBar={
        <StatusBar
          path={filePath}
          name={derived.fileName}
          dirty={dirty}
          chars={derived.wordCount.total}
          savedAt={state.savedAt}
          status={statusLine.status}
          mode={activeViewMode}
          onModeChange={state.setMode}
        />
      }
      publishBar={delivery.canvasBar}
      writing={{
        editorPane: (
          <EditorPane
            doc={doc}
            onChange={commitTyped}
            prefs={prefs.prefs}
            editor={editor}
            findOpen={findBar !== null}
            findBar={findBar}
            onCopySource={() => void content.copyMarkdownSource()}
          />
        ),
        previewPane: panesHeld ? null : (
          <PreviewPane
            key={flow.documentSerial}
            html={derived.previewHtml}
            source={derived.writingHtmlSource}
            fileName={derived.fileName}
            highlightThemeId={state.highlightThemeId}
            platformName={adapter.def.name}
            onCopy={() => void content.copyForPlatform(platformId, 'writing')}
          />
        ),
        sidebar: panesHeld ? null : (
          <WritingSidebar
            doc={doc}
            filePath={filePath}
            recent={state.recent}
            setRecent={state.setRecent}
            favorites={state.favorites}
            setFavorites={state.setFavorites}
            versions={state.versions}
            setVersions={state.setVersions}
            snippets={snippets}
            setSnippets={setSnippets}
            assets={assets}
            setAssetPicker={state.setAssetPicker}
            flow={flow}
            content={content}
          />
        ),
        viewMode: activeViewMode,
        sidebarOpen,
        sidebarWidth: prefs.prefs.sidebarWidth,
        onSidebarDrag,
        splitRatio: state.splitRatio,
        onSplitDrag,
      }}
      publish={{
        canvas,
        panels: canvasPanels,
        rail,
        // The block editor reads relative picture addresses against the document's folder.
        board: <PictureFolder.Provider value={derived.documentFolder}>{publishCanvas.board}</PictureFolder.Provider>,
        inspector: publishCanvas.inspector,
      }}
      extras={
        <>
          <RenderFaultProbe />
          {palette}
          {state.welcomeOpen && (
            <WelcomeDialog
              onClose={() => state.setWelcomeOpen(false)}
              onNew={() => void flow.handleNew()}
              onOpen={() => void flow.handleOpen()}
              onLoadDocument={(path, text) => void flow.loadSampleDocument(path, text)}
              shortcutHint={welcomeShortcutHint({ ...shortcutActions, find: true })}
            />
          )}
          {state.aboutOpen && (
            <AboutDialog
              onClose={() => state.setAboutOpen(false)}
              onExportDiagnostics={() => void exportDiagnosticsFile(setStatus)}
              onCheckUpdate={() => void updater.handleCheckUpdate()}
              updating={updater.updating}
              updateNote={updater.checkNote}
              account={account}
              onAccountChange={setAccount}
            />
          )}
          {detail.detailOpen && (
            <DetailDialog
              onClose={() => detail.setDetailOpen(false)}
              task={generator.task}
              onRun={generator.run}
              onCancel={generator.cancel}
              draft={detail.detailDraft}
              onDraftChange={detail.setDetailDraft}
              onConfigureAi={() => {
                detail.setDetailOpen(false);
                detail.setLlmFromDetail(true);
                overlays.setLlmPanelOpen(true);
              }}
              history={detail.detailHistory}
              onUseHistory={(entry) => {
                detail.setDetailOpen(false);
                detail.recordDetail(entry.sentence, entry.detail);
                detail.handleDetailReady(entry.detail, reuseNote);
              }}
            />
          )}
          {overlays.aiPanelOpen && (
            <AiImagePanel
              // One opening, one purpose: a new purpose is a new opening.
              key={detail.detailBrief ?? ''}
              onClose={detail.closeAiPanel}
              onInsertImage={content.insertImage}
              // Opened for a product detail's picture: its outputs go into the detail, not onto the canvas.
              initialBrief={detail.detailBrief ?? undefined}
              onUseAsProductImage={detail.detailBrief !== null ? detail.handleUseAsProductImage : undefined}
              onPlaceOnCanvas={detail.detailBrief === null ? canvasOperations.placeImageOnCanvas : undefined}
              onPreviewOnCanvas={detail.detailBrief === null ? canvasOperations.placeOutputOnCanvas : undefined}
              onTaskStart={tasks.start}
              onTaskProgress={(id, patch) => {
                if (id !== null) tasks.patch(id, patch);
              }}
              onTaskFinish={tasks.finish}
            />
          )}
          {overlays.llmPanelOpen && (
            <AiConnectionDialog
              onClose={() => {
                overlays.setLlmPanelOpen(false);
                // Opened from the detail dialog: back there, the sentence kept.
                if (detail.llmFromDetail) {
                  detail.setLlmFromDetail(false);
                  detail.setDetailOpen(true);
                  setStatus(backFromAiSettings);
                }
              }}
            />
          )}
          {delivery.dialogs}
          <AssetPickerMount picker={state.assetPicker} setPicker={state.setAssetPicker} assets={assets} doc={doc} content={content} />
          {overlays.importOpen && (
            <ImportDialog
              onClose={() => overlays.setImportOpen(false)}
              onInsert={(markdown, label) => void content.insertImported(markdown, label)}
              highlightTheme={state.highlightThemeId}
            />
          )}
          <ClosePrompt
            open={state.closePromptOpen}
            draftNotWritten={closePrompt.draftNotWritten}
            onChoose={(choice) => void closePrompt.resolve(choice)}
          />
        </>
      }
    />
  );
}
