// Every key the board binds. While editing: the editing keys, the zoom and
// arrow keys, and Space (with the press that pans while it is held); while a
// module is edited inside: an Escape that comes first whatever has the focus;
// while presenting: the presentation's own keys, and nothing else.

import { useEffect } from 'react';
import { arrowNudge, isSpaceKey, isTextEntryTarget, nudgeSelection, singleKeyAction, zoomKeyAction } from '../model/index';
import type { BoardController } from './controller';
import { removeSelected } from './removal';
import { toolKeyAction } from './tools';

const hasCommandModifier = (event: KeyboardEvent) => event.ctrlKey || event.metaKey || event.altKey;

function editingKey(board: BoardController, event: KeyboardEvent): void {
  if (hasCommandModifier(event) || board.props.hotkeysEnabled === false || event.isComposing) return;
  if (isTextEntryTarget(event.target)) return;
  if (event.key === 'Escape') {
    if (board.props.zen) {
      event.preventDefault();
      board.props.onToggleZen?.();
    }
    return;
  }
  if (event.key === 'Delete' || event.key === 'Backspace') {
    if (removeSelected(board)) event.preventDefault();
    return;
  }
  const action = singleKeyAction(event.key);
  if (event.repeat || board.state.spaceHeld) return;
  if (!action) {
    if (toolKeyAction(board, event.key)) event.preventDefault();
    return;
  }
  event.preventDefault();
  if (action === 'fit') board.camera.fit();
  else if (action === 'actual') board.camera.zoomToScaleAtCentre(1);
  else board.presentation.startPresentation(0);
}

function zoomOrArrowKey(board: BoardController, event: KeyboardEvent): void {
  if (board.props.hotkeysEnabled === false || event.isComposing) return;
  const zoom = zoomKeyAction(event);
  if (zoom) {
    // Ahead of the page zoom, also inside text fields.
    event.preventDefault();
    if (zoom === 'reset') board.camera.zoomToScaleAtCentre(1);
    else board.camera.zoomStepAtCentre(zoom === 'in' ? 1 : -1);
    return;
  }
  if (hasCommandModifier(event) || isTextEntryTarget(event.target)) return;
  const delta = arrowNudge(event.key, event.shiftKey);
  const selection = board.selection.effectiveSelection();
  if (!delta || !selection) return;
  const ws = board.workspace;
  const lists = { modules: ws.modules, frames: ws.frames };
  const moved = nudgeSelection(
    lists,
    selection.type === 'module' ? { moduleId: selection.id } : { frameId: selection.id },
    delta,
  );
  // An arrow that moves nothing keeps its own meaning (scrolling, a caret).
  if (moved === lists) return;
  event.preventDefault();
  board.send({ ...ws, modules: moved.modules, frames: moved.frames });
}

function spaceAllowed(board: BoardController, event: KeyboardEvent): boolean {
  return board.props.hotkeysEnabled !== false && !event.isComposing && !hasCommandModifier(event) && isSpaceKey(event);
}

function presentationKey(board: BoardController, event: KeyboardEvent): void {
  switch (event.key) {
    case 'Escape':
      event.preventDefault();
      board.presentation.exitPresentation();
      return;
    case 'ArrowRight':
    case 'PageDown':
      event.preventDefault();
      board.presentation.stepPresentation(1);
      return;
    case 'ArrowLeft':
    case 'PageUp':
      event.preventDefault();
      board.presentation.stepPresentation(-1);
      return;
    case ' ':
      event.preventDefault();
      board.presentation.togglePlay();
      return;
    default:
      return;
  }
}

export function useBoardKeys(board: BoardController, modes: { editing: boolean; inside: boolean; hotkeysEnabled: boolean }): void {
  const { editing, inside, hotkeysEnabled } = modes;

  useEffect(() => {
    if (!editing) return;
    const onEditingKey = (event: KeyboardEvent) => editingKey(board, event);
    const onZoomOrArrow = (event: KeyboardEvent) => zoomOrArrowKey(board, event);
    const onSpaceDown = (event: KeyboardEvent) => {
      if (!spaceAllowed(board, event) || isTextEntryTarget(event.target)) return;
      event.preventDefault();
      board.update({ spaceHeld: true });
    };
    const onSpaceUp = (event: KeyboardEvent) => {
      if (isSpaceKey(event)) board.update({ spaceHeld: false });
    };
    const onBlur = () => board.update({ spaceHeld: false });
    // Capture phase: a Space-drag pans over modules, frames and bars alike.
    const onPress = (event: MouseEvent) => {
      if (board.pointer.pressWithSpace(event)) return;
    };
    window.addEventListener('keydown', onEditingKey);
    window.addEventListener('keydown', onZoomOrArrow);
    window.addEventListener('keydown', onSpaceDown);
    window.addEventListener('keyup', onSpaceUp);
    window.addEventListener('blur', onBlur);
    window.addEventListener('mousedown', onPress, true);
    return () => {
      window.removeEventListener('keydown', onEditingKey);
      window.removeEventListener('keydown', onZoomOrArrow);
      window.removeEventListener('keydown', onSpaceDown);
      window.removeEventListener('keyup', onSpaceUp);
      window.removeEventListener('blur', onBlur);
      window.removeEventListener('mousedown', onPress, true);
    };
  }, [board, editing]);

  // Leaving editing or an overlay opening lets go of Space.
  useEffect(() => {
    if (!editing || !hotkeysEnabled) board.update({ spaceHeld: false });
  }, [board, editing, hotkeysEnabled]);

  // An open overlay (the palette, a dialog) takes its own Escape.
  useEffect(() => {
    if (!inside || !hotkeysEnabled) return;
    const onEscape = (event: KeyboardEvent) => {
      // Escape during an input-method composition cancels the composition.
      if (event.key !== 'Escape' || event.isComposing) return;
      event.preventDefault();
      event.stopPropagation();
      board.inside.exitInside();
    };
    window.addEventListener('keydown', onEscape, true);
    return () => window.removeEventListener('keydown', onEscape, true);
  }, [board, inside, hotkeysEnabled]);

  useEffect(() => {
    if (editing) return;
    const onKey = (event: KeyboardEvent) => presentationKey(board, event);
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [board, editing]);
}
