// The board of the publish mode and what its neighbours use of it.

export { WorkspaceCanvas, gridCell } from './WorkspaceCanvas';
export { BoardController } from './controller';
export { fallbackViewport } from './core';
export { cameraMotionMs, focusFlashMs, previewFitDelayMs, previewFlashMs } from './camera';
export type { FrameHandlers, ModuleHandlers } from './viewHandlers';
export { initialBoardState, type BoardState, type ContextMenuState, type PresentationState } from './boardState';
export { createRequestLedger, pageRequestLedger, type RequestKind, type RequestLedger } from './requestLedger';
export { considerRequests, runCommand, runFocus, runPreview } from './requests';
export { deleteCanvasVersion, renameCanvasVersion, restoreCanvasVersion, saveCanvasVersion } from './versionActions';
export type {
  CanvasCommandRequest,
  CanvasFocusRequest,
  CanvasPreviewRequest,
  CanvasSelection,
  FrameExportKind,
  ModuleBodyView,
  StarterActions,
  WorkspaceCanvasProps,
} from './types';
