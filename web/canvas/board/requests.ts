// The App's one-shot requests, each acted on once per nonce (the ledger keeps
// the count across remounts). Commands and previews that arrive while the
// board presents are dropped for good; focus requests still select and move
// the editing camera, which shows when the presentation ends.

import { zoomStepFactor } from '../model/index';
import { addFrameInView } from './boardActions';
import type { BoardController } from './controller';
import type { RequestLedger } from './requestLedger';
import { saveCanvasVersion } from './versionActions';
import type { CanvasCommandRequest, CanvasFocusRequest, CanvasPreviewRequest } from './types';

export function runCommand(board: BoardController, request: CanvasCommandRequest): void {
  if (board.presenting) return;
  switch (request.kind) {
    case 'fit':
      board.camera.fit();
      return;
    case 'zoom-in':
      board.camera.zoomBy(zoomStepFactor);
      return;
    case 'zoom-out':
      board.camera.zoomBy(1 / zoomStepFactor);
      return;
    case 'zoom-100':
      board.camera.zoomBy(1 / board.workspace.view.scale);
      return;
    case 'new-frame':
      addFrameInView(board);
      return;
    case 'toggle-index':
      board.update({ versionsOpen: false, indexOpen: !board.state.indexOpen });
      return;
    case 'toggle-versions':
      board.update({ indexOpen: false, versionsOpen: !board.state.versionsOpen });
      return;
    case 'version-save':
      saveCanvasVersion(board, '');
      return;
    case 'present':
      board.presentation.startPresentation(0);
      return;
    default:
      return;
  }
}

export function runFocus(board: BoardController, request: CanvasFocusRequest): void {
  const { modules, frames } = board.workspace;
  if (request.type === 'module') {
    const module = modules.find((m) => m.id === request.id);
    if (!module) return;
    board.selection.selectModule(module.id);
    board.camera.focusBox(module, module.id);
  } else if (request.type === 'frame') {
    const frame = frames.find((f) => f.id === request.id);
    if (!frame) return;
    board.selection.selectFrame(frame.id);
    board.camera.focusBox({ x: frame.x, y: frame.y, w: frame.w, h: frame.h }, frame.id);
  }
}

export function runPreview(board: BoardController, request: CanvasPreviewRequest): void {
  if (board.presenting) return;
  board.camera.preview(request.id);
}

/** From the board's effects: each request kind once per nonce. */
export function considerRequests(
  board: BoardController,
  ledger: RequestLedger,
  requests: {
    command?: CanvasCommandRequest | null;
    focus?: CanvasFocusRequest | null;
    preview?: CanvasPreviewRequest | null;
  },
): void {
  const { command, focus, preview } = requests;
  if (command && ledger.consider('command', command.nonce)) runCommand(board, command);
  if (focus && ledger.consider('focus', focus.nonce)) runFocus(board, focus);
  if (preview && ledger.consider('preview', preview.nonce)) runPreview(board, preview);
}
