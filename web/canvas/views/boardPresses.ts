// Controls laid over the canvas keep their presses and right-clicks from the
// board: a press on them neither pans, nor clears the selection, nor ends
// inside-editing, and a right-click on them opens no canvas menu.
import type { MouseEvent as ReactMouseEvent } from 'react';

export const keepFromBoard = (event: ReactMouseEvent) => event.stopPropagation();

export const noCanvasMenu = (event: ReactMouseEvent) => {
  event.preventDefault();
  event.stopPropagation();
};
