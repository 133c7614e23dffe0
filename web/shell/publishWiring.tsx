// The publish mode's wiring: what the canvas does with the writer's pictures
// and blocks, delivery (copies and exports of the writing text and of the
// board, with their bars and dialogs), the board and inspector, and the
// command palette with the publish rail.
import { PictureFolder } from '../publish/imageSource';
import type { AiWiring } from './aiWiring';
import type { AppFrameProps } from './AppFrame';
import { useCanvasOperations } from './canvasOperations';
import { useDelivery } from './delivery';
import { usePublishCanvas } from './publishCanvas';
import type { ShellCore } from './shellCore';
import { shellPalette } from './shellPalette';
import type { WritingWiring } from './writingWiring';

export function usePublishWiring(core: ShellCore, ai: AiWiring, writing: WritingWiring, overlayOpen: boolean) {
  const { state, derived, overlays, canvas, canvasPanels, canvasState, platform, shellMode, setShellMode, edits } = core;
  const { setStatus } = core.statusLine;
  const { content, assets } = writing;
  const { detail } = ai;

  const canvasOperations = useCanvasOperations({
    workspace: canvasState.workspace,
    setWorkspace: canvasState.setWorkspace,
    setShellMode,
    setStatus,
    setPreviewRequest: canvas.setPreviewRequest,
    blocks: derived.blocks,
    canvasSelectedId: state.canvasSelectedId,
    commitDoc: edits.commitDoc,
  });

  const delivery = useDelivery({
    platformId: platform.platformId,
    setPlatformId: platform.setPlatformId,
    adapter: platform.adapter,
    doc: state.doc,
    fileName: derived.fileName,
    writingConversion: derived.writingConversion,
    canvasBodyHtml: derived.canvasBodyHtml,
    canvasBodySource: derived.canvasBodySource,
    canvasBodyPlatform: derived.canvasBodyPlatform,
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
    doc: state.doc,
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
      commitDoc: edits.commitDoc,
      openAssetPicker: () => state.setAssetPicker({ mode: 'canvas', kind: 'all' }),
      setAiPanelOpen: overlays.setAiPanelOpen,
      assets,
      applyAsset: (asset, mode) => void content.applyAsset(asset, mode),
      replaceCanvasImage: (module) => void canvasOperations.replaceCanvasImage(module),
      handlePickImageForBlock: () => void canvasOperations.handlePickImageForBlock(),
    },
    highlightThemeId: state.highlightThemeId,
    platformId: platform.platformId,
    textMarks: core.history,
  });

  const { palette, rail } = shellPalette({
    paletteOpen: state.paletteOpen,
    panels: canvasPanels,
    runCanvasCommand: canvas.runCanvasCommand,
    setPaletteOpen: state.setPaletteOpen,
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
    theme: core.theme,
    setShellMode,
  });

  return { canvasOperations, delivery, publishCanvas, palette, rail };
}

export type PublishWiring = ReturnType<typeof usePublishWiring>;

/** The publish mode's bar and area. */
export function publishViews(core: ShellCore, publish: PublishWiring) {
  return {
    publishBar: publish.delivery.canvasBar,
    publish: {
      canvas: core.canvas,
      panels: core.canvasPanels,
      rail: publish.rail,
      // The block editor reads relative picture addresses against the document's folder.
      board: <PictureFolder.Provider value={core.derived.documentFolder}>{publish.publishCanvas.board}</PictureFolder.Provider>,
      inspector: publish.publishCanvas.inspector,
    },
  } satisfies Partial<AppFrameProps>;
}
