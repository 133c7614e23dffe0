// Pictures dropped on the board. From other programs they come as the
// framework's drag-and-drop events with real file paths and a position in
// physical pixels; the page's own drops carry no path a module could keep
// (an object address dies with the page), so on the desktop they add nothing
// and in the browser they say that canvas pictures need the desktop build.

import { useEffect, type DragEvent as ReactDragEvent } from 'react';
import { hostAdapter } from '../../host/hostAdapter';
import { loadWebviewModule } from '../../host/hostModules';
import { screenToWorld, type CanvasPoint } from '../model/index';
import { addImageModule, canvasImagesDesktopOnly, imageFilePattern } from './boardActions';
import type { BoardController } from './controller';

/** The framework's drag-and-drop event, as the board reads it. */
export type DesktopDragEvent =
  | { type: 'enter'; paths: string[]; position: { x: number; y: number } }
  | { type: 'over'; position: { x: number; y: number } }
  | { type: 'drop'; paths: string[]; position: { x: number; y: number } }
  | { type: 'leave' };

/** The centre of the board when its size is unknown. */
const fallbackRect = { width: 800, height: 600 };

/** The first path that names a picture, in the order given. */
export function firstImagePath(paths: readonly unknown[]): string | undefined {
  return paths.find((p): p is string => typeof p === 'string' && imageFilePattern.test(p));
}

/** A physical position in the webview as a point on the board: logical pixels less the board's own corner. */
export function dropCanvasPoint(position: { x: number; y: number }, scaleFactor: number, rect: { left: number; top: number }): CanvasPoint {
  return { x: position.x / scaleFactor - rect.left, y: position.y / scaleFactor - rect.top };
}

export async function handleDesktopDrag(board: BoardController, event: DesktopDragEvent, scaleFactor: () => Promise<number>): Promise<void> {
  if (event.type === 'enter' || event.type === 'over') {
    board.update({ dropHighlight: true });
    return;
  }
  board.update({ dropHighlight: false });
  if (event.type !== 'drop') return;
  // A drop during a presentation would be placed with the hidden editing camera.
  if (!board.editing) return;
  const path = firstImagePath(Array.isArray(event.paths) ? event.paths : []);
  if (!path) return;
  let point: CanvasPoint;
  try {
    const f = await scaleFactor();
    if (!(f > 0) || !Number.isFinite(f)) throw new Error('no scale factor');
    const rect = board.rect();
    if (!rect) return;
    point = dropCanvasPoint(event.position, f, rect);
  } catch {
    const rect = board.rect() ?? fallbackRect;
    point = { x: rect.width / 2, y: rect.height / 2 };
  }
  if (!board.editing) return;
  addImageModule(board, path, screenToWorld(board.workspace.view, point));
}

/** The desktop build's drop events, from mount to unmount (also when subscribing ends after the unmount). */
export function useDesktopDrops(board: BoardController): void {
  useEffect(() => {
    if (!hostAdapter.isDesktop) return;
    let gone = false;
    let unlisten: (() => void) | undefined;
    loadWebviewModule()
      .then(({ getCurrentWebview }) => {
        const webview = getCurrentWebview();
        return webview.onDragDropEvent(({ payload }) => {
          void handleDesktopDrag(board, payload, () => webview.window.scaleFactor());
        });
      })
      .then(
        (off) => {
          if (gone) off();
          else unlisten = off;
        },
        // Without the framework's events the board simply gets no desktop drops.
        () => {},
      );
    return () => {
      gone = true;
      unlisten?.();
      board.update({ dropHighlight: false });
    };
  }, [board]);
}

const carriesFiles = (event: ReactDragEvent) => Array.from(event.dataTransfer?.types ?? []).includes('Files');

export function onPageDragOver(board: BoardController, event: ReactDragEvent): void {
  if (!board.editing || !carriesFiles(event)) return;
  event.preventDefault();
  event.dataTransfer.dropEffect = 'copy';
  board.update({ dropHighlight: true });
}

export function onPageDragLeave(board: BoardController): void {
  board.update({ dropHighlight: false });
}

export function onPageDrop(board: BoardController, event: ReactDragEvent): void {
  board.update({ dropHighlight: false });
  const files = Array.from(event.dataTransfer?.files ?? []);
  if (!files.some((file) => file.type.startsWith('image/'))) return;
  event.preventDefault();
  if (!board.editing) return;
  if (!hostAdapter.isDesktop) board.notice(canvasImagesDesktopOnly);
}
